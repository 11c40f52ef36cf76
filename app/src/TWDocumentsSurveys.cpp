/*
 * Keeps two caches, folder surveys and container identifiers, both keyed by cleaned path. A
 * reading stays as it was first taken until forgetContainer drops it, even if the folder changes
 * meanwhile.
 */
#include "TWDocumentsSurveys.h"

#include "TWContainerMetadata.h"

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

std::optional<QString> TWDocumentsSurveys::identifierOfContainer(const QString& directory)
{
    const QString key = QDir::cleanPath(directory);
    const auto found = m_identifiers.constFind(key);
    if (found != m_identifiers.constEnd())
        return *found;
    // An absent identifier is stored as well, so a container that names none is not read again at
    // each request.
    std::optional<QString> identifier = TWContainerMetadata::identifierOfContainer(directory);
    m_identifiers.insert(key, identifier);
    return identifier;
}

void TWDocumentsSurveys::forgetContainer(const QString& directory)
{
    const QString key = QDir::cleanPath(directory);
    m_identifiers.remove(key);
    // This must equal the key surveyOfFolder made: "C/" is cleaned to "C", which gives
    // "C/Documents".
    m_surveys.remove(key + QStringLiteral("/Documents"));
}

QStringList TWDocumentsSurveys::subfolders() const
{
    QStringList paths;
    for (auto survey = m_surveys.cbegin(); survey != m_surveys.cend(); ++survey) {
        for (const QString& name : survey->subfolders)
            paths.append(survey.key() + u'/' + name);
    }
    return paths;
}
