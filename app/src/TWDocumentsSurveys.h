#pragma once

#include "TWDocumentsSurvey.h"

#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>

// The readings of one device's data containers: each Documents folder's
// survey and each container's metadata identifier, read at most once each
// (a padded map would otherwise walk one large folder thousands of times).
// A device keeps the readings of its scan, so that a change in one container
// rereads only that container: forgetContainer drops what a change there can
// have altered.
class TWDocumentsSurveys {
public:
    // The survey of the folder, walked on the first request for it.
    TWDocumentsSurvey surveyOfFolder(const QString& path);
    // The identifier the container directory's metadata names, read on the first request for it.
    std::optional<QString> identifierOfContainer(const QString& directory);
    // Drops the readings of that container directory and its Documents folder.
    void forgetContainer(const QString& directory);
    // How many folders were walked.
    std::size_t count() const { return std::size_t(m_surveys.size()); }
    // The Documents folders walked, in no order.
    QList<QString> folders() const { return m_surveys.keys(); }
    // The folders at the top level of the Documents folders walked, in no order.
    QStringList subfolders() const;

private:
    QHash<QString, TWDocumentsSurvey> m_surveys;
    QHash<QString, std::optional<QString>> m_identifiers;
};
