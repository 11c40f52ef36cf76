#include "RemoteReporting.h"

#include "AlertPresenter.h"
#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "DXURLEncoding.h"
#include "FileOrganizer.h"
#include "Formatter.h"
#include "Localization.h"
#include "OperatingSystem.h"
#include "ServerAddress.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "ZipArchiveWriter.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>
#include <QUuid>

#include <climits>
#include <cmath>
#include <algorithm>

namespace {

const QString kInstallID = QStringLiteral("kInstallID");
const QString kArchiveName = QStringLiteral("bugreport.zip");
const QString kArchiveEntryName = QStringLiteral("bugreport.log");
constexpr int kArchiveCompressionLevel = 9;

enum VersionAlertButton { DownloadButton = 0, IgnoreButton = 1 };

QString bundleVersion()
{
    return Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

// The integer a text starts with, as the platform's scanners read it: white
// space skipped, an optional sign, then digits; 0 without digits; clamped to
// the 64-bit range.
long long leadingInteger(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size() && text[index].isSpace())
        ++index;
    bool negative = false;
    if (index < text.size() && (text[index] == u'-' || text[index] == u'+')) {
        negative = text[index] == u'-';
        ++index;
    }
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; index < text.size() && text[index] >= u'0' && text[index] <= u'9'; ++index) {
        const unsigned digit = text[index].unicode() - u'0';
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (negative)
        return magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MIN : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

// A reply field read as an integer, a number or a numeric text alike; 0 for anything else.
long long integerValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = std::trunc(value.toDouble());
        if (number >= 9.2e18)
            return LLONG_MAX;
        if (number <= -9.2e18)
            return LLONG_MIN;
        return static_cast<long long>(number);
    }
    case QJsonValue::String:
        return leadingInteger(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

std::optional<QString> textValue(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    return std::nullopt;
}

// The reply's JSON object; absent (and logged when it is no JSON at all) otherwise.
std::optional<QJsonObject> versionReply(const std::optional<QString>& string)
{
    if (!string) {
        DXLogError("Failed to get json %@", "the reply has no text");
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(string->toUtf8(), &error);
    if (document.isNull()) {
        DXLogError("Failed to get json %@", Formatter::format("%@ at offset %d", error.errorString(), error.offset));
        return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

void offerDownload(const QJsonObject& reply)
{
    const QString version = bundleVersion();
    const std::optional<QString> newVersion = textValue(reply.value(QStringLiteral("new_version")));

    AlertOptions alert;
    alert.messageText = textValue(reply.value(QStringLiteral("message")))
                            .value_or(Localization::localizedString(QStringLiteral("A new version is available")));
    alert.informativeText = Formatter::format("You have version %@, the latest version is %@", version,
                                              newVersion.value_or(Localization::localizedString(QStringLiteral("Unknown"))));
    alert.buttonTitles = {Localization::localizedString(QStringLiteral("Download")),
                          Localization::localizedString(QStringLiteral("Ignore this version")),
                          Localization::localizedString(QStringLiteral("Remind me later"))};

    const std::optional<qsizetype> button = AlertPresenter::shared()->runModal(alert);
    if (button == DownloadButton) {
        // The reply is outside input: escaped, its text stays one query value.
        const QString page = ServerAddress::urlForPath(QStringLiteral("/tarnwick/download_version.php"));
        Workspace::shared()->openURL(QUrl(Formatter::format("%@?version=%@&latest=%@", page,
                                                           DXURLEscapedString(version),
                                                           DXURLEscapedString(newVersion.value_or(QString())))));
    } else if (button == IgnoreButton) {
        SystemLog::write(QStringLiteral("Ignore"));
    }
}

bool writeArchive(const QString& path, const QString& logText)
{
    ZipArchiveWriter archive;
    return archive.createArchive(path)
           && archive.openEntry(kArchiveEntryName, QDateTime::currentDateTime(), kArchiveCompressionLevel)
           && archive.writeEntryData(logText.toUtf8()) && archive.closeEntry() && archive.closeArchive();
}

std::optional<QByteArray> readArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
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

std::shared_ptr<RemoteReporting> RemoteReporting::create()
{
    return std::shared_ptr<RemoteReporting>(new RemoteReporting);
}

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

void RemoteReporting::checkVersion()
{
    m_remoteVersion = RemoteDownload::initWithURLPostData(
        ServerAddress::urlForPath(QStringLiteral("/tarnwick/check_version.php")), infoDictionary(), weak_from_this());
}

void RemoteReporting::bugReport()
{
    if (m_remoteBugReport || m_remoteVersion)
        return;

    QVariantMap form = infoDictionary();
    const QString logText = DXLogFileContent();
    const QString archivePath = FileOrganizer::writeableFilePath(kArchiveName);
    // A fresh account may have no Documents folder yet.
    FileOrganizer::ensureWriteableFilePath(QString());
    const std::optional<QByteArray> archive =
        writeArchive(archivePath, logText) ? readArchive(archivePath) : std::nullopt;
    if (!archive) {
        DXLogError("Failed to write the bug report archive %@", archivePath);
        tellBugReportNotSent();
        return;
    }
    form.insert(QStringLiteral("applicationName"), QStringLiteral("Tarnwick"));
    m_remoteBugReport =
        RemoteDownload::initWithURL(ServerAddress::urlForPath(QStringLiteral("/tarnwick/bugreport_save.php")), form,
                                    kArchiveName, *archive, weak_from_this());
}

void RemoteReporting::downloadFailed(RemoteDownload* download)
{
    if (download == m_remoteVersion.get()) {
        DXLogWarn("Version check failed; bug reports stay available");
        m_remoteVersion.reset();
    } else if (download == m_remoteBugReport.get()) {
        DXLogWarn("Bug report upload failed");
        m_remoteBugReport.reset();
        tellBugReportNotSent();
    }
}

void RemoteReporting::downloadArraySuccessful(RemoteDownload*, const QVariantList&)
{
}

void RemoteReporting::downloadStringSuccessful(RemoteDownload* download, const std::optional<QString>& string)
{
    const bool isVersionCheck = download == m_remoteVersion.get();
    const bool isBugReport = download == m_remoteBugReport.get();
    if (isVersionCheck)
        versionCheckDidFinish(string);
    if (isBugReport)
        bugReportDidFinish(string);
}

void RemoteReporting::versionCheckDidFinish(const std::optional<QString>& string)
{
    const std::optional<QJsonObject> reply = versionReply(string);
    if (reply && integerValue(reply->value(QStringLiteral("compared"))) == 1)
        offerDownload(*reply);
    m_remoteVersion.reset();
}

void RemoteReporting::bugReportDidFinish(const std::optional<QString>& string)
{
    const long long number = leadingInteger(string.value_or(QString()));
    const int reportNumber = static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
    Workspace::shared()->openURL(QUrl(
        ServerAddress::urlForPath(Formatter::format("/tarnwick/bugreport.php?bug_id=%d", reportNumber))));
    m_remoteBugReport.reset();
}
