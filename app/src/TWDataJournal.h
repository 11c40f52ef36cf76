#pragma once

#include <QString>

#include <optional>

// The record an operation that replaces a container's contents keeps in its
// staging folder, so that a later start can tell what a crash left: which
// container, what kind of change, the backup package, and, once the new
// contents are complete and durable, the identity of the staged directory.
// The container holds the new contents exactly when its identity is that one.
class TWDataJournal {
public:
    static inline const QString kFileName = QStringLiteral("journal.plist");

    enum class Kind { Load, Reset };

    Kind kind = Kind::Load;
    QString container;
    QString backup;
    // Absent until the staged contents are ready to take the container's place.
    std::optional<QString> stagedIdentity;

    // The journal of a staging folder; absent when there is none or it cannot be read.
    static std::optional<TWDataJournal> read(const QString& stagingFolder);
    // Replaces the staging folder's journal in one step and makes it durable; false when it could not.
    bool write(const QString& stagingFolder) const;
};
