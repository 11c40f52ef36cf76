/*
 * Drives RemoteReporting against a local HTTP server: the version check, which may show an alert
 * and open a download page, and the bug report, which zips the log, uploads it and opens a page
 * for the number in the reply. The fixture points the home folder, defaults, logs, alerts, opened
 * URLs and server address at temporary places or recording objects. A test scripts the server's
 * reply and the alert answers first, starts a request, waits until its pointer turns null, and
 * then checks what was recorded.
 */
#include "RemoteReporting.h"

#include "AlertPresenter.h"
#include "EnvironmentOverride.h"
#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "OperatingSystem.h"
#include "RecordingWorkspace.h"
#include "ReferenceServer.h"
#include "ScriptedAlertPresenter.h"
#include "SystemLog.h"
#include "HomeOverride.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "ZipOracle.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Response = ReferenceServer::Response;

// The fields of a multipart body, by name; the file part under "file".
QMap<QString, QByteArray> formParts(const QByteArray& body)
{
    // A QMap sorts its keys, so callers can compare the field names but not their order in the
    // body; a repeated name keeps the last value.
    QMap<QString, QByteArray> parts;
    const QByteArray delimiter = QByteArrayLiteral("--0xKhTmLbOuNdArY");
    qsizetype start = body.indexOf(delimiter);
    while (start >= 0) {
        start += delimiter.size();
        // Two dashes straight after the boundary mark the end of the body; a further part has a
        // line break there instead, which the next step skips.
        if (body.mid(start, 2) == "--")
            break;
        start += 2;
        // The line break before a boundary belongs to the boundary, not to the content, so it is
        // part of the search text and stays out of the extracted bytes. Binary file data therefore
        // comes back exactly as sent.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        if (next < 0)
            break;
        const QByteArray part = body.mid(start, next - start);
        const qsizetype headerEnd = part.indexOf("\r\n\r\n");
        const QByteArray headers = part.left(headerEnd);
        // Takes the first match, which in the file part is the field name because filename= comes
        // after it. The 6 is the length of name=" including the quote.
        const qsizetype nameStart = headers.indexOf("name=\"") + 6;
        const QString name = QString::fromUtf8(headers.mid(nameStart, headers.indexOf('"', nameStart) - nameStart));
        // The 4 skips the blank line (two line breaks) that separates the headers from the
        // content.
        parts.insert(name, part.mid(headerEnd + 4));
        // Steps over the line break so that start is again on the boundary's own dashes, as the
        // top of the loop expects.
        start = next + 2;
    }
    return parts;
}

// The version the desktop's software catalogue states for the release: the
// one people know the program by.
QString catalogueVersion()
{
    const QString metainfo = QString::fromUtf8(TestSupport::readFile(QStringLiteral(TARNWICK_METAINFO_FILE)));
    // The match is the first release element in the file, so the newest release has to stand first
    // there.
    const QRegularExpressionMatch release =
        QRegularExpression(QStringLiteral("<release version=\"([^\"]+)\"")).match(metainfo);
    // An EXPECT does not leave the function; without a match the caller gets an empty string in
    // addition to the reported failure.
    EXPECT_TRUE(release.hasMatch()) << metainfo.toStdString();
    return release.captured(1);
}

// The bundle's build number, which the requests send as "version". It is a different value from
// catalogueVersion(), and the alert shows both.
QString buildNumber()
{
    return Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
}

// Port 0 lets the system pick a free port. The listener is destroyed on return, so the port is
// known but nobody listens on it any more and a connection to it fails.
quint16 closedPort()
{
    QTcpServer listener;
    EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    return listener.serverPort();
}

// Members are built in declaration order and destroyed in reverse. The temporary directory comes
// first so it outlives what uses it, the alert and workspace recorders come before the objects
// that install them, and reporting comes last so it goes before the server and the overrides.
class RemoteReportingTest : public testing::Test {
protected:
    void SetUp() override
    {
        // If an ASSERT fails here, GoogleTest skips the test body but still runs TearDown, which
        // therefore has to cope with a home that was not created.
        ASSERT_TRUE(directory.isValid());
        home = std::make_unique<HomeOverride>(directory.filePath(QStringLiteral("home")));
        defaultsPath = directory.filePath(QStringLiteral("defaults.ini"));
        UserDefaults::useStoreAtPath(defaultsPath);
        logPath = directory.filePath(QStringLiteral("Logs/Test.log"));
        DXLCLLogFile::setPath(logPath);
        // The handler captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        SystemLog::setHandler([this](const QString& message) { systemLog.append(message); });
        ASSERT_TRUE(server.start());
        // The server's address is known only after it has started. The reporting object already
        // exists by then, so these tests rely on the address being read when a request starts.
        useServer(server.baseURL());
    }

    void TearDown() override
    {
        // Releases the reporting object while the log, home and server are still in place, because
        // a test may end with a request still running.
        reporting.reset();
        SystemLog::setHandler({});
        DXLCLLogFile::reset();
        home.reset();
    }

    void useServer(const QString& baseURL) { serverURL.set(baseURL.toUtf8()); }

    // Sets the reply for later version checks; call it before checkVersionAndWait().
    void answerVersionCheck(const QByteArray& body, int status = 200)
    {
        server.respond(QStringLiteral("/tarnwick/check_version.php"),
                       Response{status, {{"Content-Type", "application/json"}}, body});
    }

    // The pointer must be set as soon as checkVersion() returns and is null again once the check
    // is over, whether it succeeded or failed. An ASSERT here leaves just this helper, so the
    // calling test carries on after a failure.
    void checkVersionAndWait()
    {
        reporting->checkVersion();
        ASSERT_NE(reporting->remoteVersion(), nullptr);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reporting->remoteVersion() == nullptr; }));
    }

    // Works like checkVersionAndWait(), but needs a report that really starts an upload. When the
    // archive cannot be written the pointer stays null and the first ASSERT fails, so that case
    // calls bugReport() directly.
    void bugReportAndWait()
    {
        reporting->bugReport();
        ASSERT_NE(reporting->remoteBugReport(), nullptr);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return reporting->remoteBugReport() == nullptr; }));
    }

    QString logText() const { return QString::fromUtf8(TestSupport::readFile(logPath)); }
    QString archivePath() const { return directory.filePath(QStringLiteral("home/Documents/bugreport.zip")); }

    // Returns the matching requests in the order the server lists them, so tests can count one
    // kind of request while the other kind is also arriving.
    QList<ReferenceServer::Request> requestsTo(const QString& path)
    {
        QList<ReferenceServer::Request> matching;
        for (const ReferenceServer::Request& request : server.requests()) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

    QTemporaryDir directory;
    std::unique_ptr<HomeOverride> home;
    QString defaultsPath;
    QString logPath;
    QStringList systemLog;
    std::shared_ptr<ScriptedAlertPresenter> alerts = std::make_shared<ScriptedAlertPresenter>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    AlertPresenter::ScopedInstall installedAlerts{alerts};
    Workspace::ScopedInstall installedWorkspace{workspace};
    // Starts out with the variable unset; useServer() fills it in and the override's lifetime ends
    // with the fixture.
    EnvironmentOverride serverURL{"TARNWICK_SERVER_URL", std::nullopt};
    ReferenceServer server;
    std::shared_ptr<RemoteReporting> reporting = RemoteReporting::create();
};

}

TEST_F(RemoteReportingTest, TheInstallationIdentifierIsMadeOnceAndKept)
{
    const QString identifier = RemoteReporting::installID();
    // The expected form is 32 upper-case hexadecimal digits grouped 8-4-4-4-12; the anchors rule
    // out braces or other text around it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(identifier)
                    .hasMatch())
        << identifier.toStdString();
    EXPECT_EQ(QSettings(defaultsPath, QSettings::IniFormat).value(QStringLiteral("kInstallID")).toString(), identifier)
        << "flushed to disk";
    EXPECT_EQ(RemoteReporting::installID(), identifier);

    // A fresh defaults store must yield a new identifier, so the value may not be kept in a
    // process-wide variable that outlives a change of store.
    UserDefaults::useStoreAtPath(directory.filePath(QStringLiteral("other.ini")));
    EXPECT_NE(RemoteReporting::installID(), identifier);
}

TEST_F(RemoteReportingTest, TheInformationDictionaryCarriesVersionSystemAndIdentifier)
{
    const QVariantMap info = RemoteReporting::infoDictionary();
    // The exact size matters because these entries are what gets sent to the server; adding one
    // changes both requests and the tests that compare their fields.
    EXPECT_EQ(info.size(), 3);
    EXPECT_EQ(info.value(QStringLiteral("version")),
              Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString());
    EXPECT_EQ(info.value(QStringLiteral("osversion")).toString(), OperatingSystem::operatingSystemVersionString());
    EXPECT_FALSE(info.value(QStringLiteral("osversion")).toString().isEmpty());
    EXPECT_EQ(info.value(QStringLiteral("install_id")).toString(), RemoteReporting::installID());
}

TEST_F(RemoteReportingTest, TheVersionCheckPostsTheInformationDictionaryAsAForm)
{
    checkVersionAndWait();
    const QList<ReferenceServer::Request> requests = requestsTo(QStringLiteral("/tarnwick/check_version.php"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    const QUrlQuery form(QString::fromUtf8(requests[0].body));
    const QVariantMap info = RemoteReporting::infoDictionary();
    EXPECT_EQ(form.queryItems().size(), 3);
    // QUrlQuery does not read a plus sign as a space, so a value with spaces matches here only if
    // they were sent as %20.
    for (const QString& key : info.keys())
        EXPECT_EQ(form.queryItemValue(key, QUrl::FullyDecoded), info.value(key).toString()) << key.toStdString();
    EXPECT_FALSE(requests[0].body.contains(' '));
    EXPECT_TRUE(alerts->alerts.isEmpty()) << "the reference server offers nothing new by default";
}

TEST_F(RemoteReportingTest, OnlyACompared1ShowsTheAlert)
{
    struct Case {
        QByteArray reply;
        bool alert;
        bool logged;
    };
    // A 1 counts as a number or as text, even with spaces around it. Other numbers, null, a
    // missing key or an array mean no alert and no log entry, since they are valid JSON. Text that
    // is not JSON, including an empty body, is logged as an error.
    const Case cases[] = {
        {R"({"compared":1,"message":"New","new_version":"2.0"})", true, false},
        {R"({"compared":"1","message":"New","new_version":"2.0"})", true, false},
        {R"({"compared":" 1 ","message":"New"})", true, false},
        {R"({"compared":0,"message":"New","new_version":"2.0"})", false, false},
        {R"({"compared":-1})", false, false},
        {R"({"compared":"2"})", false, false},
        {R"({"message":"New","new_version":"2.0"})", false, false},
        {R"({"compared":null})", false, false},
        {R"([1])", false, false},
        {"<html>Internal Server Error</html>", false, true},
        {"", false, true},
    };
    for (const Case& c : cases) {
        alerts->alerts.clear();
        answerVersionCheck(c.reply);
        // The log grows over the whole loop, so each case compares the count before and after. The
        // HTML reply takes it from 0 to 1 and the empty reply from 1 to 2, a difference of 1 both
        // times.
        const qsizetype errorsBefore = logText().count(QStringLiteral("Failed to get json"));
        checkVersionAndWait();
        EXPECT_EQ(alerts->alerts.size(), c.alert ? 1 : 0) << c.reply.toStdString();
        EXPECT_EQ(logText().count(QStringLiteral("Failed to get json")) - errorsBefore, c.logged ? 1 : 0)
            << c.reply.toStdString();
    }
    EXPECT_TRUE(workspace->openedURLs.isEmpty()) << "unanswered alerts open nothing";
}

TEST_F(RemoteReportingTest, TheAlertNamesBothVersionsAndDownloadOpensTheDownloadPage)
{
    answerVersionCheck(R"({"compared":1,"message":"A new Tarnwick","new_version":"2.0"})");
    // An answer is the index of the button pressed: 0 is Download, 1 is Ignore this version and 2
    // is Remind me later. It must be queued before the check, as the alert appears while the
    // helper waits.
    alerts->answers = {0};
    checkVersionAndWait();

    ASSERT_EQ(alerts->alerts.size(), 1);
    // This is the build number. The alert puts it in parentheses after the catalogue version, and
    // the download address carries the build number alone.
    const QString version = RemoteReporting::infoDictionary().value(QStringLiteral("version")).toString();
    EXPECT_EQ(alerts->alerts[0].messageText, QStringLiteral("A new Tarnwick"));
    EXPECT_EQ(alerts->alerts[0].informativeText,
              QStringLiteral("You have version %1 (%2), the latest version is 2.0").arg(catalogueVersion(), version));
    EXPECT_EQ(alerts->alerts[0].buttonTitles, QStringList({QStringLiteral("Download"),
                                                           QStringLiteral("Ignore this version"),
                                                           QStringLiteral("Remind me later")}));
    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_EQ(workspace->openedURLs[0].toString(QUrl::FullyEncoded),
              server.url(QStringLiteral("/tarnwick/download_version.php?version=%1&latest=2.0").arg(version)));
    EXPECT_TRUE(systemLog.isEmpty());
}

TEST_F(RemoteReportingTest, AHostileNewVersionStaysOneQueryValue)
{
    // Each special character would change the address if it went in unescaped: & starts another
    // item, # begins the fragment, and %41 would decode to A.
    const QString hostile = QStringLiteral("2.0&version=99&x=1#frag ment+%41");
    answerVersionCheck(QJsonDocument(QJsonObject{{QStringLiteral("compared"), 1},
                                                 {QStringLiteral("new_version"), hostile}})
                           .toJson());
    alerts->answers = {0};
    checkVersionAndWait();

    ASSERT_EQ(workspace->openedURLs.size(), 1);
    const QUrl opened = workspace->openedURLs[0];
    EXPECT_EQ(opened.path(), QStringLiteral("/tarnwick/download_version.php"));
    EXPECT_TRUE(opened.fragment().isEmpty());
    // Parses the still-encoded query, so that an escaped & inside the value is not mistaken for a
    // separator. Two items then prove that the value stayed in one piece.
    const QUrlQuery query(opened.query(QUrl::FullyEncoded));
    ASSERT_EQ(query.queryItems().size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("version"), QUrl::FullyDecoded),
              RemoteReporting::infoDictionary().value(QStringLiteral("version")).toString());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("latest"), QUrl::FullyDecoded), hostile);
}

TEST_F(RemoteReportingTest, IgnoreOnlyWritesToTheSystemLogAndRemindDoesNothing)
{
    answerVersionCheck(R"({"compared":1,"message":"New","new_version":"2.0"})");
    // The answers are used in order: the first check gets Ignore, the second Remind me later.
    alerts->answers = {1, 2};
    checkVersionAndWait();
    EXPECT_EQ(systemLog, QStringList({QStringLiteral("Ignore")}));
    // The identifier is there because the check itself creates it. No other key may appear, which
    // shows that the ignored version is not remembered.
    EXPECT_EQ(QSettings(defaultsPath, QSettings::IniFormat).allKeys(), QStringList({QStringLiteral("kInstallID")}));

    checkVersionAndWait();
    EXPECT_EQ(alerts->alerts.size(), 2) << "the next check offers the version again";
    EXPECT_EQ(systemLog.size(), 1);
    EXPECT_TRUE(workspace->openedURLs.isEmpty());
}

TEST_F(RemoteReportingTest, AReplyWithoutTextsStillShowsAReadableAlert)
{
    answerVersionCheck(R"({"compared":1})");
    alerts->answers = {0};
    checkVersionAndWait();
    ASSERT_EQ(alerts->alerts.size(), 1);
    EXPECT_FALSE(alerts->alerts[0].messageText.isEmpty());
    // The missing version reads "Unknown" in the alert, but the download address gets an empty
    // value rather than that word.
    EXPECT_TRUE(alerts->alerts[0].informativeText.endsWith(QStringLiteral("the latest version is Unknown")));
    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_TRUE(workspace->openedURLs[0].toString().endsWith(QStringLiteral("&latest=")));
}

TEST_F(RemoteReportingTest, TheBugReportUploadsTheWholeLogZippedWithTheVersionData)
{
    // The .0 file holds the older lines and must come first in the upload. The two bytes at the
    // end of the second line are a UTF-8 ü, which has to pass through unchanged.
    const QByteArray backup = QByteArrayLiteral("2016-05-12 09:41:07.315 1:1 - INFO:old line\n");
    const QByteArray current = QByteArrayLiteral("2016-05-12 09:42:00.000 1:1 - ERR :new line \xc3\xbc\n");
    TestSupport::writeFile(logPath + QStringLiteral(".0"), backup);
    TestSupport::writeFile(logPath, current);

    bugReportAndWait();

    const QList<ReferenceServer::Request> uploads = requestsTo(QStringLiteral("/tarnwick/bugreport_save.php"));
    ASSERT_EQ(uploads.size(), 1);
    EXPECT_EQ(uploads[0].method, QStringLiteral("POST"));
    EXPECT_EQ(uploads[0].header("Content-Type"), QByteArrayLiteral("multipart/form-data; boundary=0xKhTmLbOuNdArY"));
    const QMap<QString, QByteArray> parts = formParts(uploads[0].body);
    const QVariantMap info = RemoteReporting::infoDictionary();
    // The names are in alphabetical order because formParts() returns a sorted map, not because
    // they are sent that way.
    EXPECT_EQ(parts.keys(), QStringList({QStringLiteral("applicationName"), QStringLiteral("file"),
                                         QStringLiteral("install_id"), QStringLiteral("osversion"),
                                         QStringLiteral("version")}));
    EXPECT_EQ(parts.value(QStringLiteral("applicationName")), QByteArrayLiteral("Tarnwick"));
    for (const QString& key : info.keys())
        EXPECT_EQ(parts.value(key), info.value(key).toString().toUtf8()) << key.toStdString();
    EXPECT_TRUE(uploads[0].body.contains("name=\"file\"; filename=\"bugreport.zip\"\r\n"
                                         "Content-Type: application/octet-stream\r\n\r\n"));
    EXPECT_TRUE(uploads[0].body.endsWith("\r\n--0xKhTmLbOuNdArY--\r\n"));
    // The order of the parts is checked on the raw body, since the map from formParts() has lost
    // it.
    EXPECT_LT(uploads[0].body.indexOf("name=\"version\""), uploads[0].body.indexOf("name=\"file\""));

    const QByteArray archive = parts.value(QStringLiteral("file"));
    EXPECT_EQ(TestSupport::readFile(archivePath()), archive) << "the archive stays in place";
    const QString uploadedPath = directory.filePath(QStringLiteral("uploaded.zip"));
    TestSupport::writeFile(uploadedPath, archive);
    const QList<ZipOracle::Entry> entries = ZipOracle::entries(uploadedPath);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("bugreport.log"));
    // Method 8 is deflate in the ZIP format; 0 would mean the data was merely stored.
    EXPECT_EQ(entries[0].method, 8) << "deflated";
    // An exact match also means that sending a report must not write its own lines to the log
    // before the archive is made.
    EXPECT_EQ(entries[0].content,
              backup + current);
    // A second opinion from the unzip tool: -t tests the archive, checksums included, and exit
    // code 0 means no errors. The tool has to be installed where the tests run.
    EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-tqq"), uploadedPath}), 0);

    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_EQ(workspace->openedURLs[0].toString(), server.url(QStringLiteral("/tarnwick/bugreport.php?bug_id=1")));
}

TEST_F(RemoteReportingTest, TheReportPageCarriesTheLeadingNumberOfTheReply)
{
    struct Case {
        QByteArray reply;
        const char* number;
    };
    // Leading white space and a sign are accepted, reading stops at the first character that is
    // not a digit, and no digits give 0. Values beyond 32 bits stop at the limits: -99999999999
    // becomes -2147483648.
    const Case cases[] = {
        {"  42 more words", "42"},
        {"\n\t7", "7"},
        {"-3 below", "-3"},
        {"+5", "5"},
        {"<html>500</html>", "0"},
        {"", "0"},
        {"99999999999999999999", "2147483647"},
        {"-99999999999", "-2147483648"},
    };
    for (const Case& c : cases) {
        server.respond(QStringLiteral("/tarnwick/bugreport_save.php"), Response{200, {{"Content-Type", "text/plain"}}, c.reply});
        workspace->openedURLs.clear();
        // Each upload must be finished before the next pass, because a report asked for while one
        // is running starts no upload.
        bugReportAndWait();
        ASSERT_EQ(workspace->openedURLs.size(), 1);
        EXPECT_EQ(workspace->openedURLs[0].toString(),
                  server.url(QStringLiteral("/tarnwick/bugreport.php?bug_id=%1").arg(QString::fromLatin1(c.number))))
            << c.reply.toStdString();
    }
}

TEST_F(RemoteReportingTest, TwoQuickBugReportsStartOneUpload)
{
    reporting->bugReport();
    const RemoteDownload* first = reporting->remoteBugReport();
    ASSERT_NE(first, nullptr);
    reporting->bugReport();
    // The pointer is compared while the first upload still runs; an unchanged address shows that
    // the second call did not replace it.
    EXPECT_EQ(reporting->remoteBugReport(), first);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reporting->remoteBugReport() == nullptr; }));
    // A later report's upload reaches the server after any the quick pair started.
    bugReportAndWait();
    // One upload for the quick pair and one for the later report. Had the second quick call sent
    // its own, there would be three.
    EXPECT_EQ(requestsTo(QStringLiteral("/tarnwick/bugreport_save.php")).size(), 2);
    EXPECT_EQ(workspace->openedURLs.size(), 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("Bug report already being sent")));
}

TEST_F(RemoteReportingTest, ABugReportAskedForDuringTheVersionCheckIsSentAndLogged)
{
    // The server takes the request but does not answer, which keeps the version check open for the
    // rest of the test.
    server.respond(QStringLiteral("/tarnwick/check_version.php"), Response{200, {}, {}, ReferenceServer::Mode::Silent});
    reporting->checkVersion();
    // Makes sure the check has reached the server, so the bug report really starts while it is in
    // progress.
    ASSERT_TRUE(server.waitForRequests(1));
    bugReportAndWait();
    EXPECT_NE(reporting->remoteVersion(), nullptr) << "the check is still running";
    EXPECT_EQ(requestsTo(QStringLiteral("/tarnwick/bugreport_save.php")).size(), 1);
    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_TRUE(workspace->openedURLs[0].toString().endsWith(QStringLiteral("bug_id=1")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Bug report asked for while the version check runs; sending it now")));
}

TEST_F(RemoteReportingTest, AVersionCheckThatTricklesForeverEndsAtItsDeadline)
{
    // One byte every 50 ms: the idle time-out never fires, the deadline does.
    RequestLimits limits;
    limits.deadline = std::chrono::seconds(1);
    // The limits are given at creation, so the fixture's object is replaced before any request
    // starts. At one byte every 50 ms, about 20 bytes arrive before the one-second deadline.
    reporting = RemoteReporting::create(limits);
    server.respond(QStringLiteral("/tarnwick/check_version.php"),
                   Response{200, {{"Content-Type", "application/json"}}, {}, ReferenceServer::Mode::Trickle, 1'000'000,
                            std::chrono::milliseconds(50)});
    checkVersionAndWait();
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error The request took longer than its deadline of 1000 ms")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Version check failed")));
    EXPECT_TRUE(alerts->alerts.empty());
}

TEST_F(RemoteReportingTest, AHugeVersionReplyIsCutBeforeTheAlertAndTheDownloadPage)
{
    constexpr qsizetype size = 2'000'000;
    answerVersionCheck(QJsonDocument(QJsonObject{{QStringLiteral("compared"), 1},
                                                 {QStringLiteral("message"), QString(size, u'm')},
                                                 {QStringLiteral("new_version"), QString(size, u'9')}})
                           .toJson(QJsonDocument::Compact));
    alerts->answers = {0};
    checkVersionAndWait();

    const QString ellipsis = QStringLiteral(u"…");
    // The limit includes the ellipsis: 199 nines plus one character make 200, and the message
    // likewise keeps 1999 letters for a total of 2000. Alert and download address must show the
    // same shortened version.
    const QString newVersion = QString(199, u'9') + ellipsis;
    ASSERT_EQ(alerts->alerts.size(), 1);
    EXPECT_EQ(alerts->alerts[0].messageText, QString(1999, u'm') + ellipsis);
    EXPECT_EQ(alerts->alerts[0].informativeText,
              QStringLiteral("You have version %1 (%2), the latest version is %3")
                  .arg(catalogueVersion(), buildNumber(), newVersion));
    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_EQ(QUrlQuery(workspace->openedURLs[0].query(QUrl::FullyEncoded))
                  .queryItemValue(QStringLiteral("latest"), QUrl::FullyDecoded),
              newVersion);
}

TEST_F(RemoteReportingTest, AVersionCheckRedirectedToAnotherOriginFailsAndSendsNothingThere)
{
    // A second server on the same machine has another port, and that alone makes it a different
    // origin.
    ReferenceServer other;
    ASSERT_TRUE(other.start());
    other.respond(QStringLiteral("/tarnwick/check_version.php"),
                  Response{200, {{"Content-Type", "application/json"}}, R"({"compared":1,"message":"Elsewhere"})"});
    // Status 307 tells a client to repeat the POST with its body, so following it would hand the
    // form to the other server. The other server's reply would also raise an alert, which the
    // checks below would notice.
    server.respond(QStringLiteral("/tarnwick/check_version.php"),
                   Response{307, {{"Location", other.url(QStringLiteral("/tarnwick/check_version.php")).toUtf8()}}, {}});
    checkVersionAndWait();
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error Refused a redirect to another origin")));
    EXPECT_TRUE(alerts->alerts.empty());
    EXPECT_TRUE(other.requests().isEmpty()) << "version, system and install id stay with the first origin";
}

TEST_F(RemoteReportingTest, AFailedVersionCheckDoesNotBlockLaterBugReports)
{
    useServer(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    checkVersionAndWait();
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Version check failed")));
    EXPECT_TRUE(alerts->alerts.isEmpty()) << "a failed check shows nothing";

    // The same reporting object is used again with a working address, so the failed check must
    // have left no state behind that holds up a report.
    useServer(server.baseURL());
    bugReportAndWait();
    EXPECT_EQ(requestsTo(QStringLiteral("/tarnwick/bugreport_save.php")).size(), 1);
}

TEST_F(RemoteReportingTest, AFailedUploadIsToldAndAnotherReportCanFollow)
{
    // The connection breaks off during the reply. Its digits must not be taken for a report
    // number, hence the check that no page was opened.
    server.respond(QStringLiteral("/tarnwick/bugreport_save.php"),
                   Response{200, {{"Content-Type", "text/plain"}}, "1234567890", ReferenceServer::Mode::Reset});
    bugReportAndWait();
    ASSERT_EQ(alerts->alerts.size(), 1);
    EXPECT_EQ(alerts->alerts[0].messageText, QStringLiteral("The bug report could not be sent."));
    EXPECT_TRUE(workspace->openedURLs.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Bug report upload failed")));

    server.respond(QStringLiteral("/tarnwick/bugreport_save.php"), Response{200, {}, "8"});
    bugReportAndWait();
    ASSERT_EQ(workspace->openedURLs.size(), 1);
    EXPECT_TRUE(workspace->openedURLs[0].toString().endsWith(QStringLiteral("bug_id=8")));
}

TEST_F(RemoteReportingTest, TheArchiveIsReplacedAndAnEmptyLogStillMakesOne)
{
    // Starts with a large file in the archive's place. A result under 1000 bytes shows that the
    // old content was replaced, not appended to or partly overwritten.
    TestSupport::writeFile(archivePath(), QByteArray(200000, 'j'));
    bugReportAndWait();
    EXPECT_LT(QFileInfo(archivePath()).size(), 1000);
    const QList<ZipOracle::Entry> entries = ZipOracle::entries(archivePath());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].name, QStringLiteral("bugreport.log"));
    EXPECT_TRUE(entries[0].content.isEmpty());
}

TEST_F(RemoteReportingTest, AnArchiveThatCannotBeWrittenIsToldAndNothingIsSent)
{
    // A directory at the archive's path makes opening the file for writing fail.
    TestSupport::makeDirectory(archivePath());
    reporting->bugReport();
    // The failure is dealt with inside bugReport() itself, so pointer, alert and log can be
    // checked without waiting.
    EXPECT_EQ(reporting->remoteBugReport(), nullptr);
    ASSERT_EQ(alerts->alerts.size(), 1);
    EXPECT_EQ(alerts->alerts[0].messageText, QStringLiteral("The bug report could not be sent."));
    EXPECT_TRUE(logText().contains(QStringLiteral("Failed to write the bug report archive")));
    // A later request reaches the server after anything the failed report could have sent.
    checkVersionAndWait();
    EXPECT_TRUE(requestsTo(QStringLiteral("/tarnwick/bugreport_save.php")).isEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}
