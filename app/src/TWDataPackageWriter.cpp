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

TWDataPackageWriter::Outcome TWDataPackageWriter::write(const QString& source, const QString& folder,
                                                        const QVariantMap& description, const QDateTime& date,
                                                        const TreeCopier::TopLevelFilter& filter)
{
    m_package.clear();
    m_failure.clear();
    m_skipped.clear();
    const QString staging =
        Formatter::format("%@/%@%@", folder, kStagingPrefix, QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!makeDirectory(staging, m_failure))
        return Outcome::Failed;
    Outcome outcome = Outcome::Failed;
    {
        const DirectoryLock lock(staging);
        outcome = lock.isLocked() ? build(staging, source, description, filter) : Outcome::Failed;
        if (outcome == Outcome::Written) {
            const QString identifier = description.value(TWDataPackage::kIdentifierKey).toString();
            const QString target = freeName(folder, identifier, date);
            if (FileTree::rename(staging, target, m_failure) && FileTree::syncPath(folder, m_failure))
                m_package = target;
            else
                outcome = Outcome::Failed;
        }
    }
    QString ignored;
    if (outcome != Outcome::Written)
        FileTree::removeTree(staging, ignored);
    return outcome;
}

TWDataPackageWriter::Outcome TWDataPackageWriter::build(const QString& staging, const QString& source,
                                                        const QVariantMap& description,
                                                        const TreeCopier::TopLevelFilter& filter)
{
    const QString data = Formatter::format("%@/%@", staging, TWDataPackage::kDataFolderName);
    if (!makeDirectory(data, m_failure))
        return Outcome::Failed;
    if (!PropertyListWriter::writeFile(description, Formatter::format("%@/%@", staging, TWDataPackage::kDescriptionName),
                                       PropertyListWriter::Format::Xml)) {
        m_failure = Formatter::format("cannot write %@ in %@", TWDataPackage::kDescriptionName, staging);
        return Outcome::Failed;
    }
    TreeCopier copier(m_progress);
    const TreeCopier::Outcome copied = copier.copyContents(source, data, filter);
    m_skipped = copier.skipped();
    if (copied == TreeCopier::Outcome::Cancelled)
        return Outcome::Cancelled;
    if (copied == TreeCopier::Outcome::Failed) {
        m_failure = copier.failure();
        return Outcome::Failed;
    }
    if (!FileTree::syncFileSystem(staging, m_failure))
        return Outcome::Failed;
    return Outcome::Written;
}

QString TWDataPackageWriter::freeName(const QString& folder, const QString& identifier, const QDateTime& date)
{
    const QString name = TWDataPackage::fileName(identifier, date);
    QString path = Formatter::format("%@/%@", folder, name);
    const QString stem = name.chopped(QStringLiteral(".xcappdata").size());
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
        if (!lock.isLocked())
            continue;
        QString failure;
        if (FileTree::removeTree(staging, failure))
            DXLogInfo("Data Recovery Removed Unfinished Package %@", staging);
        else
            DXLogWarn("Data Recovery cannot remove %@: %@", staging, failure);
    }
}
