#pragma once

#include "CopyProgress.h"
#include "TreeCopier.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

// Writes a container's contents as a new app-data package in a folder. The
// package is built under a hidden name that no reader takes for a package
// (".tarnwick-package-…", locked while it is written), made durable, and
// only then given its name, so the folder never shows a package half
// written. A writer that died leaves only such a hidden folder, which
// removeAbandoned clears.
class TWDataPackageWriter {
public:
    static inline const QString kStagingPrefix = QStringLiteral(".tarnwick-package-");

    enum class Outcome { Written, Failed, Cancelled };

    explicit TWDataPackageWriter(CopyProgress& progress);

    // Copies the contents of source (the top-level entries the filter lets through) under AppData of
    // a new package in folder, described by description; the package's name comes from its identifier
    // and the date, with " 2", " 3"… added when that name is taken.
    Outcome write(const QString& source, const QString& folder, const QVariantMap& description, const QDateTime& date,
                  const TreeCopier::TopLevelFilter& filter);
    // The package written last.
    const QString& package() const { return m_package; }
    const QString& failure() const { return m_failure; }
    // What the copy left out (sockets, FIFOs, devices).
    const QStringList& skipped() const { return m_skipped; }

    // Removes the hidden folders of writers that are no longer at work.
    static void removeAbandoned(const QString& folder);

private:
    Outcome build(const QString& staging, const QString& source, const QVariantMap& description,
                  const TreeCopier::TopLevelFilter& filter);
    // The first free package name in folder.
    static QString freeName(const QString& folder, const QString& identifier, const QDateTime& date);

    CopyProgress& m_progress;
    QString m_package;
    QString m_failure;
    QStringList m_skipped;
};
