#pragma once

#include "CopyProgress.h"
#include "DirectoryLock.h"
#include "TreeCopier.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// Writes a container's contents as a new app-data package in a folder. The
// package is built under a hidden name that no reader takes for a package
// (".tarnwick-package-…", locked while this writer holds it), and only given
// its name once it is durable, so the folder never shows a package half
// written. Building and naming are two steps, so that one sync of the file
// system can make a package and other work durable together. A package
// built but never named is removed with the writer; a writer that died
// leaves only the hidden folder, which removeAbandoned clears.
class TWDataPackageWriter {
public:
    static inline const QString kStagingPrefix = QStringLiteral(".tarnwick-package-");

    enum class Outcome { Built, Failed, Cancelled };

    explicit TWDataPackageWriter(CopyProgress& progress);
    ~TWDataPackageWriter();
    TWDataPackageWriter(const TWDataPackageWriter&) = delete;
    TWDataPackageWriter& operator=(const TWDataPackageWriter&) = delete;

    // Copies the contents of source (the top-level entries the filter lets through) under AppData of
    // a new package in folder, described by description, still under its hidden name; the name it will
    // have comes from the identifier and the date, with " 2", " 3"… added when that name is taken.
    Outcome build(const QString& source, const QString& folder, const QVariantMap& description, const QDateTime& date,
                  const TreeCopier::TopLevelFilter& filter);
    // The hidden folder being built, and the name the package will have.
    const QString& staging() const { return m_staging; }
    const QString& package() const { return m_package; }
    // Gives the built package its name; the caller made it durable first (FileTree::syncFileSystem).
    bool publish();
    const QString& failure() const { return m_failure; }
    // What the copy left out (sockets, FIFOs, devices).
    const QStringList& skipped() const { return m_skipped; }

    // Removes the hidden folders of writers that are no longer at work.
    static void removeAbandoned(const QString& folder);

private:
    Outcome fill(const QString& source, const QVariantMap& description, const TreeCopier::TopLevelFilter& filter);
    // The first free package name in folder.
    static QString freeName(const QString& folder, const QString& identifier, const QDateTime& date);

    CopyProgress& m_progress;
    QString m_folder;
    QString m_staging;
    std::unique_ptr<DirectoryLock> m_lock;
    QString m_package;
    bool m_published = false;
    QString m_failure;
    QStringList m_skipped;
};
