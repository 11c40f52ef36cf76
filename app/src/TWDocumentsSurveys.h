#pragma once

#include "TWDocumentsSurvey.h"

#include <QHash>
#include <QString>

#include <cstddef>

// The Documents surveys of one container map: each folder is walked at most
// once, however many launch-services entries name its container (a padded map
// would otherwise walk one large folder thousands of times). Lives for one
// lookup only, so nothing is kept across refreshes.
class TWDocumentsSurveys {
public:
    // The survey of the folder, walked on the first request for it.
    TWDocumentsSurvey surveyOfFolder(const QString& path);
    // How many folders were walked.
    std::size_t count() const { return std::size_t(m_surveys.size()); }

private:
    QHash<QString, TWDocumentsSurvey> m_surveys;
};
