/*
 * Carries out one save, load or reset of a container and reports it as a status with a message.
 * After the folder checks, run hands over to save or to replace. For a load or reset, replace
 * finishes the checks, makes and locks a staging folder, lets replaceIn do the work and then
 * cleans up. A second thread builds the new contents while replaceIn writes the backup, and both
 * report to the shared progress object, which also carries cancellation. The container itself is
 * touched only by the exchange near the end.
 */
#include "TWDataOperation.h"

#include "DXLCLLogFile.h"
#include "DirectoryExchange.h"
#include "DirectoryLock.h"
#include "FileManager.h"
#include "FileNameCodec.h"
#include "FileTree.h"
#include "Formatter.h"
#include "TWDataPackage.h"
#include "TWDataPackageWriter.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TreeCopier.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <future>

namespace {

// With isMetadata this splits the top level of a container in two: the container's own record, and
// everything that is saved or replaced.
bool isNotMetadata(const QString& name)
{
    return name != TWDataOperation::kMetadataFileName;
}

bool isMetadata(const QString& name)
{
    return name == TWDataOperation::kMetadataFileName;
}

QString shown(const QString& path)
{
    return FileNameCodec::displayText(path);
}

}

// The values are copied out, so the operation holds no pointer to the inventory's objects. Without
// a device the identifier is empty and the device counts as not booted.
std::optional<TWDataOperation::Target> TWDataOperation::Target::of(const TWSimulatorApplication& application)
{
    const std::shared_ptr<TWSimulatorDataContainer> container = application.dataContainer();
    if (!container)
        return std::nullopt;
    const std::shared_ptr<TWSimulatorDevice> device = application.device();
    Target target;
    target.deviceUID = device ? device->deviceUID() : QString();
    target.deviceBooted = device && device->isBooted();
    target.appIdentifier = application.appIdentifier();
    target.appVersion = application.infoForKey(QStringLiteral("CFBundleShortVersionString"), QString());
    target.containerDirectory = container->containerDirectory();
    return target;
}

const QStringList& TWDataOperation::freshFolders()
{
    static const QStringList folders{QStringLiteral("Documents"), QStringLiteral("Library"),
                                     QStringLiteral("Library/Caches"), QStringLiteral("Library/Preferences"),
                                     QStringLiteral("tmp")};
    return folders;
}

QString TWDataOperation::stagingRootOf(const QString& containerDirectory)
{
    QString container = containerDirectory;
    // A trailing slash would count as an empty last component, and the result would lie one level
    // too deep.
    while (container.size() > 1 && container.endsWith(u'/'))
        container.chop(1);
    // Each section call drops the last component: "/d/Data/Application/A" gives
    // "/d/Data/Application", then "/d/Data", so the root is "/d/Data/.tarnwick-staging".
    const QString classFolder = container.section(u'/', 0, -2);
    return Formatter::format("%@/%@", classFolder.section(u'/', 0, -2), kStagingFolderName);
}

// Must run only after the exchange: before it, the same entry in the staging folder is the new
// contents, not the old.
void TWDataOperation::disposeOfReplaced(TWDataJournal::Kind kind, const QString& staging)
{
    for (const QString& name : FileManager::contentsOfDirectory(staging)) {
        if (name == TWDataJournal::kFileName)
            continue;
        const QString replaced = Formatter::format("%@/%@", staging, name);
        QString failure;
        if (kind == TWDataJournal::Kind::Reset) {
            if (const std::optional<QString> trashed = FileTree::moveToTrash(replaced, failure)) {
                DXLogInfo("Data Reset Moved To Trash %@", *trashed);
                continue;
            }
            // The backup package holds every byte of them, so they are not lost.
            DXLogWarn("Data Reset cannot move the old contents to the Trash (%@); removed, the backup keeps them",
                      failure);
        }
        // A load comes straight here; a reset only when the move to the Trash failed.
        if (!FileTree::removeTree(replaced, failure))
            DXLogWarn("Data cannot remove the replaced contents: %@", failure);
    }
}

TWDataOperation::TWDataOperation(Request request, CopyProgress& progress)
    : m_request(std::move(request)), m_progress(progress)
{
}

TWDataOperation::Result TWDataOperation::run()
{
    // One time serves the whole run, so the package and the staged folder's name carry the same
    // moment.
    m_date = QDateTime::currentDateTime();
    if (!FileManager::isReadableDirectory(m_request.target.containerDirectory)
        || FileManager::isSymbolicLink(m_request.target.containerDirectory))
        return finished(Status::Failed, Formatter::format("The data container %@ cannot be read. Nothing was changed.",
                                                          shown(m_request.target.containerDirectory)));
    if (!FileManager::isReadableDirectory(m_request.packageFolder))
        return finished(Status::Failed, Formatter::format("The package folder %@ cannot be read. Nothing was changed.",
                                                          shown(m_request.packageFolder)));
    return m_request.kind == Kind::Save ? save() : replace();
}

// Also adds what it counted to the expected totals, which is why a load calls it twice: 10 files
// in the container and 4 in the package make 14 expected. The call order does not matter for the
// sum, but each source must be surveyed only once per run.
std::optional<QString> TWDataOperation::unreadableIn(const QString& source, bool skipMetadata) const
{
    const TreeCopier::Survey survey = TreeCopier::survey(source, skipMetadata ? isNotMetadata : TreeCopier::TopLevelFilter());
    m_progress.expectedFiles += survey.files;
    m_progress.expectedBytes += survey.bytes;
    if (!survey.unreadable)
        return std::nullopt;
    return Formatter::format("%@ cannot be read (%@). Nothing was changed.", shown(*survey.unreadable), survey.reason);
}

TWDataOperation::Result TWDataOperation::save()
{
    if (const std::optional<QString> unreadable = unreadableIn(m_request.target.containerDirectory, true))
        return finished(Status::Failed, *unreadable);
    const Target& target = m_request.target;
    TWDataPackageWriter writer(m_progress);
    const TWDataPackageWriter::Outcome outcome = writer.build(
        target.containerDirectory, m_request.packageFolder,
        TWDataPackage::description(target.appIdentifier, target.appVersion, target.deviceUID, m_date), m_date,
        isNotMetadata);
    logSkipped(writer.skipped());
    if (outcome == TWDataPackageWriter::Outcome::Cancelled)
        return finished(Status::Cancelled, QStringLiteral("Cancelled. Nothing was saved."));
    QString failure = writer.failure();
    // The order matters: the package gets its final name only after its bytes were synced, and a
    // failed build or sync skips publish.
    if (outcome == TWDataPackageWriter::Outcome::Built && FileTree::syncFileSystem(writer.staging(), failure)
        && writer.publish()) {
        DXLogInfo("Data Saved %@ as %@", target.containerDirectory, writer.package());
        return finished(Status::Done, Formatter::format("Saved %@ as %@", target.appIdentifier, shown(writer.package())),
                        writer.package());
    }
    // A failed sync has left its reason in failure; a failed publish has not, so the writer is
    // asked again.
    if (failure.isEmpty())
        failure = writer.failure();
    return finished(Status::Failed, Formatter::format("Cannot save %@: %@. Nothing was changed.", target.appIdentifier,
                                                      shown(failure)));
}

// Both reasons can hold at once and are then joined into one text. A reset passes an empty
// identifier, which the check of the kind keeps from being taken for another application's.
std::optional<QString> TWDataOperation::confirmationQuestion(const QString& packageIdentifier) const
{
    const Target& target = m_request.target;
    QStringList questions;
    if (m_request.kind == Kind::Load && packageIdentifier != target.appIdentifier)
        questions.append(Formatter::format("The package holds the data of %@, not of %@.", packageIdentifier,
                                           target.appIdentifier));
    if (target.deviceBooted)
        questions.append(Formatter::format("The device %@ is booted: the application may be running.", target.deviceUID));
    if (questions.isEmpty())
        return std::nullopt;
    return questions.join(u' ');
}

TWDataOperation::Result TWDataOperation::replace()
{
    QString packageIdentifier;
    if (m_request.kind == Kind::Load) {
        QString refusal;
        const std::optional<TWDataPackage> package = TWDataPackage::read(m_request.package, refusal);
        if (!package)
            return finished(Status::Failed, Formatter::format("%@. Nothing was changed.", refusal));
        packageIdentifier = package->identifier();
    }
    // The question goes back as a result. To go on, the caller makes the request again with
    // confirmed set, and the checks above run anew.
    if (const std::optional<QString> question = confirmationQuestion(packageIdentifier); question && !m_request.confirmed)
        return finished(Status::NeedsConfirmation, *question);
    // Load and reset need the container readable as well, since it is copied whole into the
    // backup.
    if (const std::optional<QString> unreadable = unreadableIn(m_request.target.containerDirectory, true))
        return finished(Status::Failed, *unreadable);
    if (m_request.kind == Kind::Load) {
        const QString data = Formatter::format("%@/%@", m_request.package, TWDataPackage::kDataFolderName);
        if (const std::optional<QString> unreadable = unreadableIn(data, true))
            return finished(Status::Failed, *unreadable);
    }

    const QString root = stagingRootOf(m_request.target.containerDirectory);
    // A fresh name for each run keeps operations that share the root out of each other's folders.
    const QString staging = Formatter::format("%@/%@", root, QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (!QDir().mkpath(staging))
        return finished(Status::Failed, Formatter::format("Cannot create the staging folder %@. Nothing was changed.",
                                                          shown(staging)));
    Result result;
    QString backup;
    {
        // The lock object ends with this block, before the folder it was taken on is removed.
        const DirectoryLock lock(staging);
        TWDataJournal journal;
        journal.kind = m_request.kind == Kind::Load ? TWDataJournal::Kind::Load : TWDataJournal::Kind::Reset;
        journal.container = m_request.target.containerDirectory;
        // This first journal has no staged identity, which says that the container still holds its
        // old contents.
        if (!lock.isLocked() || !journal.write(staging))
            result = finished(Status::Failed, Formatter::format("Cannot write in the staging folder %@. Nothing was changed.",
                                                                shown(staging)));
        else
            result = replaceIn(staging, journal, backup);
    }
    QString failure;
    // The path is filled in shortly before the exchange, so this covers a run that stopped in
    // between, for instance one cancelled after its backup was published. An empty path means the
    // run ended earlier and there is nothing to remove.
    if (result.status != Status::Done && !backup.isEmpty() && !FileTree::removeTree(backup, failure))
        DXLogWarn("Data cannot remove the backup of an operation that did not happen: %@", failure);
    if (!FileTree::removeTree(staging, failure))
        DXLogWarn("Data cannot remove the staging folder: %@", failure);
    // Only an empty directory can be removed this way, so the root stays while another operation
    // has a folder in it; that failure is expected and ignored.
    QDir().rmdir(root);
    return result;
}

TWDataOperation::Result TWDataOperation::replaceIn(const QString& staging, TWDataJournal& journal, QString& backup)
{
    const Target& target = m_request.target;
    const QString what = m_request.kind == Kind::Load ? QStringLiteral("load") : QStringLiteral("reset");
    // The backup and the new contents are independent copies: they are made side by side, so the one waits
    // for the disk while the other works.
    const QString contents = Formatter::format("%@/%@ data %@", staging, target.appIdentifier,
                                               m_date.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
    QString failure;
    // The thread writes to failure by reference; nothing here may read or use that variable before
    // get has returned.
    std::future<bool> building = std::async(std::launch::async, [this, &contents, &failure] {
        return QDir().mkdir(contents) && buildContents(contents, failure);
    });
    TWDataPackageWriter writer(m_progress);
    const TWDataPackageWriter::Outcome saved = writer.build(
        target.containerDirectory, m_request.packageFolder,
        TWDataPackage::description(target.appIdentifier, target.appVersion, target.deviceUID, m_date), m_date,
        isNotMetadata);
    logSkipped(writer.skipped());
    // Waits even when the backup failed or was cancelled, because the thread still uses locals of
    // this method.
    const bool built = building.get();
    if (saved == TWDataPackageWriter::Outcome::Cancelled)
        return finished(Status::Cancelled, QStringLiteral("Cancelled. Nothing was changed."));
    if (saved == TWDataPackageWriter::Outcome::Failed)
        return finished(Status::Failed, Formatter::format("Cannot %@ %@: saving the current data failed (%@). Nothing "
                                                          "was changed.", what, target.appIdentifier,
                                                          shown(writer.failure())));

    // Comes before the check of built: a copy stopped by cancellation also makes buildContents
    // return false and would be reported as a failure.
    if (m_progress.isCancelled())
        return finished(Status::Cancelled, QStringLiteral("Cancelled. Nothing was changed."));
    if (!built)
        return finished(Status::Failed, Formatter::format("Cannot %@ %@: %@. Nothing was changed.", what,
                                                          target.appIdentifier, shown(failure)));
    // The staged directory itself becomes the container, so it takes over the container's
    // permissions first.
    QFile::setPermissions(contents, QFile::permissions(target.containerDirectory));
    // One sync makes the backup and the new contents durable; the journal then names both, and only then
    // does the backup get its name.
    journal.backup = writer.package();
    // The identity belongs to the directory and not to its path, so it can still be recognised
    // once it stands in the container's place.
    journal.stagedIdentity = FileTree::identity(contents);
    // Evaluated left to right: a failed sync or a missing identity stops before the journal is
    // rewritten.
    if (!FileTree::syncFileSystems({contents, writer.staging()}, failure) || !journal.stagedIdentity
        || !journal.write(staging))
        return finished(Status::Failed, Formatter::format("Cannot %@ %@: the new contents cannot be made durable (%@). "
                                                          "Nothing was changed.", what, target.appIdentifier,
                                                          shown(failure)));
    backup = writer.package();
    if (!writer.publish())
        return finished(Status::Failed, Formatter::format("Cannot %@ %@: the backup cannot be named (%@). Nothing was "
                                                          "changed.", what, target.appIdentifier, shown(writer.failure())));
    // The last point where cancelling has an effect; once the exchange succeeded, the result is
    // Done.
    if (m_progress.isCancelled())
        return finished(Status::Cancelled, QStringLiteral("Cancelled. Nothing was changed."));
    // Afterwards the path in contents leads to the old data and the container's path to the new.
    if (!DirectoryExchange::exchange(contents, target.containerDirectory, failure))
        return finished(Status::Failed, Formatter::format("Cannot %@ %@: the container cannot be exchanged (%@). Nothing "
                                                          "was changed.", what, target.appIdentifier, failure));
    // Syncs the parent folder, where the container's entry lives. A failure is only logged, since
    // the change has happened and can no longer be reported as not done.
    if (!FileTree::syncPath(target.containerDirectory.section(u'/', 0, -2), failure))
        DXLogWarn("Data cannot make the exchange durable: %@", failure);
    DXLogInfo("Data %@ %@ done, backup %@", what, target.containerDirectory, backup);
    disposeOfReplaced(journal.kind, staging);
    const QString message = m_request.kind == Kind::Load
        ? Formatter::format("Loaded %@ into %@; the previous data is in %@", shown(m_request.package),
                            target.appIdentifier, shown(backup))
        : Formatter::format("Reset %@; the previous data is in %@", target.appIdentifier, shown(backup));
    return finished(Status::Done, message, backup);
}

// Fills the staged directory in two passes: the data from the package or the fresh folders, then
// the container's own record. On failure it leaves what it made so far, which goes when replace
// removes the staging folder.
bool TWDataOperation::buildContents(const QString& contents, QString& failure)
{
    TreeCopier copier(m_progress);
    if (m_request.kind == Kind::Load) {
        const QString data = Formatter::format("%@/%@", m_request.package, TWDataPackage::kDataFolderName);
        // The filter drops a metadata file at the top of the package's data, so the only record
        // that arrives is the one copied below.
        const TreeCopier::Outcome copied = copier.copyContents(data, contents, isNotMetadata);
        logSkipped(copier.skipped());
        if (copied != TreeCopier::Outcome::Copied) {
            failure = copier.failure();
            return false;
        }
    } else {
        for (const QString& folder : freshFolders()) {
            if (!QDir(contents).mkpath(folder)) {
                failure = Formatter::format("cannot create %@", folder);
                return false;
            }
        }
    }
    // Taken from the current container for load and reset alike, so the new contents keep naming
    // the same owner.
    if (copier.copyContents(m_request.target.containerDirectory, contents, isMetadata) != TreeCopier::Outcome::Copied) {
        failure = copier.failure();
        return false;
    }
    return true;
}

// The counts are read at the moment of the call. In replaceIn each call comes after the wait for
// the second thread, so its copies are included. Only Failed is logged here; a question or a
// cancellation leaves no line.
TWDataOperation::Result TWDataOperation::finished(Status status, QString message, QString package) const
{
    if (status == Status::Failed)
        DXLogWarn("Data %@", message);
    return Result{status, std::move(message), std::move(package), m_progress.files.load(), m_progress.bytes.load()};
}

// Skipped entries are logged but do not turn a successful outcome into a failure.
void TWDataOperation::logSkipped(const QStringList& skipped) const
{
    for (const QString& path : skipped)
        DXLogWarn("Data Copy Skipped %@: not a file, folder or link", path);
}
