/*
 * Remembers surveys by cleaned folder path, so a repeated request costs one hash lookup, even when
 * the folder was empty or missing.
 */
#include "TWDocumentsSurveys.h"

#include <QDir>

TWDocumentsSurvey TWDocumentsSurveys::surveyOfFolder(const QString& path)
{
    // "C/./Documents" and "C//Documents" are the same folder.
    const QString key = QDir::cleanPath(path);
    const auto found = m_surveys.constFind(key);
    if (found != m_surveys.constEnd())
        return *found;
    const TWDocumentsSurvey survey = TWDocumentsSurvey::ofFolder(path);
    m_surveys.insert(key, survey);
    return survey;
}
