#include "RemoteReporting.h"

#include "AlertPresenter.h"
#include "BugReportReply.h"
#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "FileOrganizer.h"
#include "Formatter.h"
#include "Localization.h"
#include "OperatingSystem.h"
#include "ServerAddress.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "VersionCheckReply.h"
#include "Workspace.h"
#include "ZipArchiveWriter.h"

#include <QDateTime>
#include <QUrl>
#include <QUuid>

namespace {

const QString kInstallID = QStringLiteral("kInstallID");
const QString kArchiveName = QStringLiteral("bugreport.zip");
const QString kArchiveEntryName = QStringLiteral("bugreport.log");
constexpr int kArchiveCompressionLevel = 9;

// The values are positions in the buttonTitles list of offerDownload, so both must change
// together. "Remind me later" is position 2 and needs no name, because nothing is done for it.
enum VersionAlertButton { DownloadButton = 0, IgnoreButton = 1 };

// The build number: what the server is told and compares.
QString bundleVersion()
{
    return Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

// The version as people know it, the one the desktop's software catalogue
// states too, with the build number in parentheses: "1.0.0 (198)".
QString shownVersion()
{
    const QString marketingVersion =
        Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
    return Formatter::format("%@ (%@)", marketingVersion, bundleVersion());
}

void offerDownload(const VersionCheckReply& reply)
{
    const QString version = bundleVersion();
    AlertOptions alert;
    alert.messageText =
        reply.message().value_or(Localization::localizedString(QStringLiteral("A new version is available")));
    // The server names its newest version by its marketing version.
    alert.informativeText =
        Formatter::format("You have version %@, the latest version is %@", shownVersion(),
                          reply.newVersion().value_or(Localization::localizedString(QStringLiteral("Unknown"))));
    alert.buttonTitles = {Localization::localizedString(QStringLiteral("Download")),
                          Localization::localizedString(QStringLiteral("Ignore this version")),
                          Localization::localizedString(QStringLiteral("Remind me later"))};

    const std::optional<qsizetype> button = AlertPresenter::shared()->runModal(alert);
    if (button == DownloadButton) {
        const QString page = ServerAddress::urlForPath(QStringLiteral("/tarnwick/download_version.php"));
        Workspace::shared()->openURL(
            VersionCheckReply::downloadPageURL(page, version, reply.newVersion().value_or(QString())));
    } else if (button == IgnoreButton) {
        SystemLog::write(QStringLiteral("Ignore"));
    }
}

// The steps are chained, so the first one that fails ends the work. Closing the archive counts
// too: a file whose closing failed is not reported as written.
bool writeArchive(const QString& path, const QString& logText)
{
    ZipArchiveWriter archive;
    return archive.createArchive(path)
           && archive.openEntry(kArchiveEntryName, QDateTime::currentDateTime(), kArchiveCompressionLevel)
           && archive.writeEntryData(logText.toUtf8()) && archive.closeEntry() && archive.closeArchive();
}

// Two logs at their largest, stored uncompressed, with room to spare.
constexpr qint64 kMaximumArchiveSize = 160 * 1024 * 1024;

std::optional<QByteArray> readArchive(const QString& path)
{
    return FileManager::contentsOfRegularFile(path, kMaximumArchiveSize);
}

void tellBugReportNotSent()
{
    AlertOptions alert;
    alert.messageText = Localization::localizedString(QStringLiteral("The bug report could not be sent."));
    alert.informativeText = Localization::localizedString(
        QStringLiteral("The server could not be reached. Please try again later."));
    alert.buttonTitles = {Localization::localizedString(QStringLiteral("OK"))};
    AlertPresenter::shared()->runModal(alert);
}

}

RemoteReporting::RemoteReporting(const RequestLimits& limits)
    : m_limits(limits)
{
}

std::shared_ptr<RemoteReporting> RemoteReporting::create(const RequestLimits& limits)
{
    // The private constructor is out of reach for std::make_shared. The object must be owned by a
    // shared_ptr, because weak_from_this would otherwise be empty and the downloads would have no
    // delegate to call.
    return std::shared_ptr<RemoteReporting>(new RemoteReporting(limits));
}

// An empty stored string counts as missing and is replaced. A new identifier is a random UUID in
// capitals, 36 characters with its hyphens, and is stored before it is returned so that later
// calls find the same one.
QString RemoteReporting::installID()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (const std::optional<QString> stored = defaults.stringForKey(kInstallID); stored && !stored->isEmpty())
        return *stored;
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    defaults.setObject(identifier, kInstallID);
    defaults.synchronize();
    return identifier;
}

QVariantMap RemoteReporting::infoDictionary()
{
    return {
        {QStringLiteral("version"), bundleVersion()},
        {QStringLiteral("osversion"), OperatingSystem::operatingSystemVersionString()},
        {QStringLiteral("install_id"), installID()},
    };
}

// A call while an earlier check still runs replaces it: the assignment destroys the old download,
// which cancels that request without a callback.
void RemoteReporting::checkVersion()
{
    m_remoteVersion = RemoteDownload::initWithURLPostData(
        ServerAddress::urlForPath(QStringLiteral("/tarnwick/check_version.php")), infoDictionary(), weak_from_this(),
        m_limits);
}

void RemoteReporting::bugReport()
{
    // Going on here would assign over the running download and so cancel the upload in progress.
    if (m_remoteBugReport) {
        DXLogInfo("Bug report already being sent; this request adds nothing");
        return;
    }
    // The check ends by its deadline at the latest, but the user asked now.
    if (m_remoteVersion)
        DXLogInfo("Bug report asked for while the version check runs; sending it now");

    QVariantMap form = infoDictionary();
    // The log is copied here, so whatever is logged from now on is not part of this report.
    const QString logText = DXLogFileContent();
    const QString archivePath = FileOrganizer::writeableFilePath(kArchiveName);
    // A fresh account may have no Documents folder yet.
    FileOrganizer::ensureWriteableFilePath(QString());
    // The archive is read back into memory, so the upload no longer depends on the file, whose
    // fixed name the next report uses again.
    const std::optional<QByteArray> archive =
        writeArchive(archivePath, logText) ? readArchive(archivePath) : std::nullopt;
    if (!archive) {
        DXLogError("Failed to write the bug report archive %@", archivePath);
        tellBugReportNotSent();
        // No download was created, so the member is still null and the user can try again at once.
        return;
    }
    // The map is sorted by key, so this field comes first in the form although it is inserted
    // last: applicationName, install_id, osversion, version.
    form.insert(QStringLiteral("applicationName"), QStringLiteral("Tarnwick"));
    m_remoteBugReport =
        RemoteDownload::initWithURL(ServerAddress::urlForPath(QStringLiteral("/tarnwick/bugreport_save.php")), form,
                                    kArchiveName, *archive, weak_from_this(), m_limits);
}

void RemoteReporting::downloadFailed(RemoteDownload* download)
{
    if (download == m_remoteVersion.get()) {
        DXLogWarn("Version check failed; bug reports stay available");
        m_remoteVersion.reset();
    } else if (download == m_remoteBugReport.get()) {
        DXLogWarn("Bug report upload failed");
        // Cleared before the alert, so a new report is not refused while the message is open. The
        // download pointer is dangling from here on.
        m_remoteBugReport.reset();
        tellBugReportNotSent();
    }
}

void RemoteReporting::downloadArraySuccessful(RemoteDownload*, const QVariantList&)
{
}

void RemoteReporting::downloadStringSuccessful(RemoteDownload* download, const std::optional<QString>& string)
{
    // Both comparisons are made before either handler runs, because a handler destroys the
    // download and its address must not be compared afterwards.
    const bool isVersionCheck = download == m_remoteVersion.get();
    const bool isBugReport = download == m_remoteBugReport.get();
    if (isVersionCheck)
        versionCheckDidFinish(string);
    if (isBugReport)
        bugReportDidFinish(string);
}

void RemoteReporting::versionCheckDidFinish(const std::optional<QString>& string)
{
    const std::optional<VersionCheckReply> reply = VersionCheckReply::fromText(string);
    if (reply && reply->offersNewVersion())
        offerDownload(*reply);
    // This comes last because it destroys the download that is making this call. Until the alert
    // is answered, the member still marks the check as running.
    m_remoteVersion.reset();
}

// Reached whatever the HTTP status was, so only the reply's text decides which page is opened.
void RemoteReporting::bugReportDidFinish(const std::optional<QString>& string)
{
    Workspace::shared()->openURL(
        BugReportReply::reportPageURL(ServerAddress::baseURL(), BugReportReply::reportNumber(string)));
    m_remoteBugReport.reset();
}
