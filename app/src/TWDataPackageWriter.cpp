/*
 * Builds a package in a staging folder and renames it into place. The order is build, then the
 * caller's sync, then publish: build creates and locks the staging folder, picks the final name
 * and has fill write the description and copy the data. The destructor clears whatever was not
 * published, and removeAbandoned does the same for folders whose writer is gone, telling the two
 * cases apart by the lock.
 */
#include "TWDataPackageWriter.h"

#include "DXLCLLogFile.h"
#include "DirectoryLock.h"
#include "FileManager.h"
#include "FileTree.h"
#include "Formatter.h"
#include "PropertyListWriter.h"
#include "TWDataPackage.h"

#include <QDir>
#include <QUuid>

namespace {

bool makeDirectory(const QString& path, QString& failure)
{
    if (QDir().mkdir(path))
        return true;
    failure = Formatter::format("cannot create %@", path);
    return false;
}

}

TWDataPackageWriter::TWDataPackageWriter(CopyProgress& progress) : m_progress(progress) {}

TWDataPackageWriter::~TWDataPackageWriter()
{
    QString ignored;
    // m_staging is set before its directory is created, so this can also run for a folder that was
    // never made; the failure text is dropped for that reason too. The lock is a member and
    // outlives this body, so the folder is still locked while it is removed.
    if (!m_published && !m_staging.isEmpty())
        FileTree::removeTree(m_staging, ignored);
}

TWDataPackageWriter::Outcome TWDataPackageWriter::build(const QString& source, const QString& folder,
                                                        const QVariantMap& description, const QDateTime& date,
                                                        const TreeCopier::TopLevelFilter& filter)
{
    m_folder = folder;
    m_staging = Formatter::format("%@/%@%@", folder, kStagingPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!makeDirectory(m_staging, m_failure))
        return Outcome::Failed;
    m_lock = std::make_unique<DirectoryLock>(m_staging);
    if (!m_lock->isLocked()) {
        m_failure = Formatter::format("cannot lock %@", m_staging);
        return Outcome::Failed;
    }
    // Picked before the copy starts, so that package() can already be asked between build and
    // publish.
    m_package = freeName(folder, description.value(TWDataPackage::kIdentifierKey).toString(), date);
    return fill(source, description, filter);
}

bool TWDataPackageWriter::publish()
{
    // A failed rename leaves m_published false, and the destructor then removes the staging
    // folder. Once the rename succeeded the package stays, even if syncing the folder that holds
    // its new entry fails and false is returned.
    m_published = FileTree::rename(m_staging, m_package, m_failure);
    return m_published && FileTree::syncPath(m_folder, m_failure);
}

TWDataPackageWriter::Outcome TWDataPackageWriter::fill(const QString& source, const QVariantMap& description,
                                                       const TreeCopier::TopLevelFilter& filter)
{
    const QString data = Formatter::format("%@/%@", m_staging, TWDataPackage::kDataFolderName);
    if (!makeDirectory(data, m_failure))
        return Outcome::Failed;
    if (!PropertyListWriter::writeFile(description, Formatter::format("%@/%@", m_staging, TWDataPackage::kDescriptionName),
                                       PropertyListWriter::Format::Xml)) {
        m_failure = Formatter::format("cannot write %@ in %@", TWDataPackage::kDescriptionName, m_staging);
        return Outcome::Failed;
    }
    TreeCopier copier(m_progress);
    const TreeCopier::Outcome copied = copier.copyContents(source, data, filter);
    // Taken before the outcome is looked at, so skipped() also answers after a cancelled or failed
    // copy.
    m_skipped = copier.skipped();
    if (copied == TreeCopier::Outcome::Cancelled)
        return Outcome::Cancelled;
    if (copied == TreeCopier::Outcome::Failed) {
        m_failure = copier.failure();
        return Outcome::Failed;
    }
    return Outcome::Built;
}

QString TWDataPackageWriter::freeName(const QString& folder, const QString& identifier, const QDateTime& date)
{
    const QString name = TWDataPackage::fileName(identifier, date);
    QString path = Formatter::format("%@/%@", folder, name);
    const QString stem = name.chopped(QStringLiteral(".xcappdata").size());
    // If "X 14.05.07.xcappdata" is taken, the next tries are "X 14.05.07 2.xcappdata" and "X
    // 14.05.07 3.xcappdata". A symbolic link counts as taken too, even if it points to nothing.
    for (int serial = 2; FileManager::attributesOfItem(path) || FileManager::isSymbolicLink(path); ++serial)
        path = Formatter::format("%@/%@ %@.xcappdata", folder, stem, serial);
    return path;
}

void TWDataPackageWriter::removeAbandoned(const QString& folder)
{
    for (const QString& name : FileManager::contentsOfDirectory(folder)) {
        if (!name.startsWith(kStagingPrefix))
            continue;
        const QString staging = Formatter::format("%@/%@", folder, name);
        const DirectoryLock lock(staging);
        // A folder that cannot be locked is taken to belong to a writer still at work and is
        // passed over.
        if (!lock.isLocked())
            continue;
        QString failure;
        if (FileTree::removeTree(staging, failure))
            DXLogInfo("Data Recovery Removed Unfinished Package %@", staging);
        else
            DXLogWarn("Data Recovery cannot remove %@: %@", staging, failure);
    }
}
