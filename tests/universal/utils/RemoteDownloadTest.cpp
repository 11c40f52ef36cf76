/*
 * Runs downloads against a reference server and checks three views of each: the requests the
 * server recorded, the outcome the delegate was told, and the reason written to the log. A test
 * registers the server's response first, then calls an initialiser, which starts the request, and
 * then waits for the outcome while the event loop runs. The fixture holds the delegate, since a
 * download does not keep it alive, and the test holds the download, since destroying it cancels
 * the request. Outcomes and recorded requests pile up within a test, so loops clear the former and
 * compare counts of the latter.
 */
#include "RemoteDownload.h"

#include "DXLCLLogFile.h"
#include "LogCapture.h"
#include "ReferenceServer.h"
#include "RemoteRequestBuilder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Response = ReferenceServer::Response;

// The boundary is part of the compared value, so it has to stay the same as the one the request
// builder writes.
const QByteArray kMultipartType = QByteArrayLiteral("multipart/form-data; boundary=0xKhTmLbOuNdArY");

// Records every outcome; can drop the download from inside the callback, as its owner would.
class RecordingDelegate : public RemoteDownloadDelegate {
public:
    // An absent text has two meanings: the download failed, or it succeeded with a body that could
    // not be decoded. The failed flag tells them apart. The download pointer serves for comparison
    // only, as the object may be gone by the time a test looks at it.
    struct Outcome {
        bool failed = false;
        std::optional<QString> text;
        RemoteDownload* download = nullptr;
    };

    void downloadFailed(RemoteDownload* download) override
    {
        // The outcome is stored before finish(), which may destroy the download.
        outcomes.push_back({true, std::nullopt, download});
        finish(download);
    }
    // No download in these tests may answer with an array, so such a call fails the test at once.
    void downloadArraySuccessful(RemoteDownload*, const QVariantList&) override { ADD_FAILURE() << "never sent"; }
    void downloadStringSuccessful(RemoteDownload* download, const std::optional<QString>& string) override
    {
        outcomes.push_back({false, string, download});
        finish(download);
    }

    // onlyOutcome() hands out a reference into this vector; clearing it or adding to it makes that
    // reference invalid.
    std::vector<Outcome> outcomes;
    // Empty in most tests. When a test puts its download here, the callback destroys it while the
    // download is still calling.
    std::unique_ptr<RemoteDownload> owned;
    // Copied during the callback, so it can be read after the download is gone; -1 means that no
    // outcome has come yet.
    int64_t responseCode = -1;

private:
    void finish(RemoteDownload* download)
    {
        // Must come before the reset below, after which the pointer may dangle.
        responseCode = download->responseCode();
        if (owned.get() == download)
            owned.reset();
    }
};

// Gives each test a running server, a temporary directory, a log capture and a fresh delegate.
// Members are destroyed in reverse order, so the capture outlives the server and the delegate and
// still covers what is logged while they go.
class RemoteDownloadTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can rely on both the
        // directory and the server.
        ASSERT_TRUE(directory.isValid());
        ASSERT_TRUE(server.start());
    }

    // Waits for the outcome, then lets whatever was queued with it run, so that a stray second one shows up.
    const RecordingDelegate::Outcome& onlyOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !delegate->outcomes.empty(); }, timeout));
        TestSupport::runQueuedCalls();
        EXPECT_EQ(delegate->outcomes.size(), 1u);
        if (delegate->outcomes.empty())
            delegate->outcomes.push_back({true, std::nullopt, nullptr});
        return delegate->outcomes.front();
    }

    // Waits for the first request and expects it to be the sole one since the server started, so
    // it suits tests that send once. Without a request it returns an empty one, and the test goes
    // on to its own checks.
    ReferenceServer::Request onlyRequest()
    {
        EXPECT_TRUE(server.waitForRequests(1));
        const QList<ReferenceServer::Request> requests = server.requests();
        EXPECT_EQ(requests.size(), 1);
        return requests.isEmpty() ? ReferenceServer::Request() : requests.first();
    }

    QString logText() const { return capturedLog.content(); }

    LogCapture capturedLog;
    QTemporaryDir directory;
    ReferenceServer server;
    // Shared because downloads refer to it without owning it. Tests that replace or reset it
    // decide when the old delegate dies.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Port 0 lets the system pick a free port. The listener closes when the function returns, so a
// connection to that port is then refused.
quint16 closedPort()
{
    QTcpServer listener;
    EXPECT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    return listener.serverPort();
}

}

TEST_F(RemoteDownloadTest, FormPostSendsTheEscapedFieldsInKeyOrder)
{
    // Written out of order on purpose of the check: the map iterates by key, so the body runs
    // install_id, osversion, version. Blanks become %20, while the parentheses stay as they are.
    const QVariantMap form{
        {QStringLiteral("version"), QStringLiteral("1.2")},
        {QStringLiteral("osversion"), QStringLiteral("Version 10.11.6 (Build 15G31)")},
        {QStringLiteral("install_id"), QStringLiteral("6C0D1E8A-1B1C-4A5E-9F5B-0D3C2B1A0F9E")},
    };
    auto download = RemoteDownload::initWithURLPostData(server.url(QStringLiteral("/tarnwick/check_version.php")),
                                                        form, delegate);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->url(), server.url(QStringLiteral("/tarnwick/check_version.php")));

    const ReferenceServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/tarnwick/check_version.php"));
    EXPECT_EQ(request.body, QByteArrayLiteral("install_id=6C0D1E8A-1B1C-4A5E-9F5B-0D3C2B1A0F9E"
                                              "&osversion=Version%2010.11.6%20(Build%2015G31)&version=1.2"));
    EXPECT_EQ(request.header("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(request.header("Content-Length"), QByteArray::number(request.body.size()));

    const RecordingDelegate::Outcome& outcome = onlyOutcome();
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.text, std::optional<QString>(QStringLiteral("{\"compared\":0}")));
    EXPECT_EQ(outcome.download, download.get());
    EXPECT_EQ(download->responseCode(), 200);
    // The reply is released once the outcome has been told, although the download object itself
    // lives on.
    EXPECT_EQ(download->connection(), nullptr);
}

TEST_F(RemoteDownloadTest, JsonPostSendsCompactJson)
{
    // The flags mix a boolean, a null and a fraction, to show that each keeps its JSON type:
    // [true,null,1.5] without quotes or blanks. The keys come out sorted, as for a form.
    const QVariantMap json{
        {QStringLiteral("name"), QStringLiteral("x y")},
        {QStringLiteral("count"), 3},
        {QStringLiteral("flags"), QVariantList{true, QVariant::fromValue(nullptr), 1.5}},
    };
    auto download = RemoteDownload::initWithURLPostJson(server.url(QStringLiteral("/json")), json, delegate);
    ASSERT_TRUE(download);
    const ReferenceServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.body, QByteArrayLiteral("{\"count\":3,\"flags\":[true,null,1.5],\"name\":\"x y\"}"));
    EXPECT_EQ(request.header("Content-Type"), QByteArrayLiteral("application/json"));
    // The test registers nothing for this path. The server's "not found" still arrives as text,
    // not as a failure.
    EXPECT_EQ(onlyOutcome().text, std::optional<QString>(QStringLiteral("not found")));
}

TEST_F(RemoteDownloadTest, JsonPostWithoutADictionarySendsNoBody)
{
    // A missing dictionary is not an error: the POST goes out with its JSON content type and no
    // bytes, rather than with "null" or "{}".
    auto download = RemoteDownload::initWithURLPostJson(server.url(QStringLiteral("/json")), std::nullopt, delegate);
    ASSERT_TRUE(download);
    const ReferenceServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.header("Content-Type"), QByteArrayLiteral("application/json"));
    // The result is not needed, but the call still checks that exactly one outcome arrives.
    onlyOutcome();
}

TEST_F(RemoteDownloadTest, JsonThatCannotBeWrittenSendsNothing)
{
    // JSON has no form for a date or for NaN. The second case hides its value inside a list, so
    // checking the top level alone would miss it.
    const QVariantMap cases[] = {
        {{QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}},
        {{QStringLiteral("nested"), QVariantList{qQNaN()}}},
    };
    // This is refused before a download exists: the caller gets a null pointer, and the delegate
    // hears nothing.
    for (const QVariantMap& json : cases)
        EXPECT_EQ(RemoteDownload::initWithURLPostJson(server.url(QStringLiteral("/json")), json, delegate), nullptr);
    EXPECT_EQ(logText().count(QStringLiteral("json serialization failed")), 2);

    // The next request is the first the server sees.
    auto probe = RemoteDownload::initWithURL(server.url(QStringLiteral("/probe")), delegate);
    EXPECT_EQ(onlyRequest().path, QStringLiteral("/probe"));
    // The probe may or may not have been answered by now. What matters is that no outcome belongs
    // to anything else.
    EXPECT_TRUE(delegate->outcomes.empty() || delegate->outcomes.front().download == probe.get());
}

TEST_F(RemoteDownloadTest, MultipartPostSendsTheBuiltBodyWhole)
{
    // The 23 bytes include a zero, so the length must be given. They also hold a byte that is not
    // valid UTF-8 and a line starting with two dashes like a boundary, none of which may be
    // altered or cut on the way.
    const QByteArray file("PK\x03\x04 any bytes \r\n--0x\0\xff", 23);
    const QString url = server.url(QStringLiteral("/tarnwick/bugreport_save.php"));
    const QVariantMap form{{QStringLiteral("version"), QStringLiteral("1.2")}};
    auto download = RemoteDownload::initWithURL(url, form, QStringLiteral("bugreport.zip"), file, delegate);
    ASSERT_TRUE(download);

    // Building the request a second time gives the same bytes, because the boundary is fixed and
    // the form is walked in key order.
    const QByteArray expected =
        RemoteDownload::urlRequestWithURL(url, form, QStringLiteral("bugreport.zip"), file).httpBody();
    const ReferenceServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, QStringLiteral("POST"));
    EXPECT_EQ(request.body, expected);
    EXPECT_EQ(request.header("Content-Type"), kMultipartType);
    EXPECT_EQ(request.header("Content-Length"), QByteArray::number(expected.size()));
    EXPECT_EQ(onlyOutcome().text, std::optional<QString>(QStringLiteral("1")));
}

TEST_F(RemoteDownloadTest, AStreamedMultipartBodyIsSentFromItsFile)
{
    const QString source = directory.filePath(QStringLiteral("report.zip"));
    const QByteArray file = TestSupport::binaryPattern(200000);
    TestSupport::writeFile(source, file);
    const QString url = server.url(QStringLiteral("/upload"));
    const QVariantMap form{{QStringLiteral("version"), QStringLiteral("1.2")}};
    // The last argument is the directory for the body file; the request then carries the path of
    // that file instead of the bytes.
    const URLRequest streamed =
        RemoteDownload::urlRequestWithURL(url, form, QStringLiteral("report.zip"), source, directory.path());
    ASSERT_TRUE(streamed.httpBodyStreamPath().has_value());

    auto download = RemoteDownload::initWithURLRequest(streamed, delegate);
    // A download made from a finished request reports just the path, unlike one made from a
    // string, which returns the whole string.
    EXPECT_EQ(download->url(), QStringLiteral("/upload"));
    const ReferenceServer::Request request = onlyRequest();
    EXPECT_EQ(request.body, TestSupport::readFile(*streamed.httpBodyStreamPath()));
    // Both ways of building must agree byte for byte, so a change to the multipart format has to
    // be made to the streamed and the in-memory form alike.
    EXPECT_EQ(request.body, RemoteDownload::urlRequestWithURL(url, form, QStringLiteral("report.zip"), file).httpBody());
    EXPECT_EQ(request.header("Content-Type"), kMultipartType);
    onlyOutcome();
    EXPECT_TRUE(QFileInfo::exists(*streamed.httpBodyStreamPath())) << "the body file stays";
}

// Sends a later request and waits for it: whatever the server recorded before that is all it will ever see.
QList<ReferenceServer::Request> requestsBeforeAProbe(ReferenceServer& server,
                                                     const std::shared_ptr<RecordingDelegate>& delegate)
{
    auto probe = RemoteDownload::initWithURL(server.url(QStringLiteral("/probe")), delegate);
    const auto isProbe = [](const ReferenceServer::Request& request) {
        return request.path == QStringLiteral("/probe");
    };
    QList<ReferenceServer::Request> requests;
    // An empty list contains no probe, so the loop runs at least once. Each further round waits
    // for one request more than those already seen, which avoids spinning on an unchanged list.
    while (std::none_of(requests.cbegin(), requests.cend(), isProbe)) {
        if (!server.waitForRequests(requests.size() + 1)) {
            ADD_FAILURE() << "the probe never arrived";
            break;
        }
        requests = server.requests();
    }
    // What remains is what the caller asks about: requests other than probes.
    requests.removeIf(isProbe);
    return requests;
}

TEST_F(RemoteDownloadTest, AStreamedUploadWhoseFileCannotBeReadFailsToConnectAndSendsNothing)
{
    const QString pipe = directory.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* kind;
        QString path;
    } cases[] = {
        {"missing", directory.filePath(QStringLiteral("missing.zip"))},
        {"directory", directory.path()},
        // Opened blocking, a pipe without a writer would hang the upload.
        {"pipe", pipe},
    };
    // A directory of its own, empty at the start, so that a body file left behind by a failed
    // build shows up in the check below.
    const QString spool = directory.filePath(QStringLiteral("spool"));
    ASSERT_TRUE(QDir().mkpath(spool));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // A new delegate for each kind, so that onlyOutcome() does not count the outcomes of the
        // previous kind or of its probe.
        delegate = std::make_shared<RecordingDelegate>();
        // A source that cannot be read does not stop the builder from returning a request. The
        // failure is logged here and reaches the delegate later, when the download tries to
        // connect.
        const URLRequest streamed = RemoteDownload::urlRequestWithURL(
            server.url(QStringLiteral("/upload")), {}, QStringLiteral("report.zip"), c.path, spool);
        EXPECT_TRUE(logText().contains(QStringLiteral("Failed to write the request body")));
        EXPECT_TRUE(QDir(spool).isEmpty()) << "no partial body file stays";

        auto download = RemoteDownload::initWithURLRequest(streamed, delegate);
        EXPECT_TRUE(onlyOutcome().failed);
        EXPECT_TRUE(logText().contains(QStringLiteral("failed to create connection")));
        EXPECT_TRUE(requestsBeforeAProbe(server, delegate).isEmpty());
        DXLCLLogFile::reset();
    }
}

TEST_F(RemoteDownloadTest, AStreamedBodyCutShortAfterBuildingFailsToConnectAndSendsNothing)
{
    const QString source = directory.filePath(QStringLiteral("report.zip"));
    TestSupport::writeFile(source, TestSupport::binaryPattern(100000));
    const URLRequest streamed = RemoteDownload::urlRequestWithURL(
        server.url(QStringLiteral("/upload")), {}, QStringLiteral("report.zip"), source, directory.path());
    ASSERT_TRUE(streamed.httpBodyStreamPath().has_value());
    const QString body = *streamed.httpBodyStreamPath();
    // The request was built for the full file. With half of it gone, the mismatch has to be
    // noticed before a connection is opened, so the server sees nothing.
    ASSERT_TRUE(QFile::resize(body, QFileInfo(body).size() / 2));

    auto download = RemoteDownload::initWithURLRequest(streamed, delegate);
    EXPECT_TRUE(onlyOutcome().failed);
    EXPECT_TRUE(logText().contains(QStringLiteral("Cannot send the request body %1").arg(body)));
    EXPECT_TRUE(logText().contains(QStringLiteral("failed to create connection")));
    EXPECT_TRUE(requestsBeforeAProbe(server, delegate).isEmpty());
}

TEST_F(RemoteDownloadTest, AStreamedBodyThatShrinksWhileSentFailsAndTheServerSeesNoFinishedUpload)
{
    const QString source = directory.filePath(QStringLiteral("report.zip"));
    // Eight MiB leave plenty unsent when the first progress is reported, so the cut below falls in
    // the middle of the upload.
    TestSupport::writeFile(source, TestSupport::binaryPattern(8 * 1024 * 1024));
    const RequestLimits limits{std::chrono::seconds(5), std::chrono::seconds(30), 1024};
    const URLRequest streamed = RemoteRequestBuilder(limits).streamedMultipartRequest(
        server.url(QStringLiteral("/upload")), {}, QStringLiteral("report.zip"), source, directory.path());
    ASSERT_TRUE(streamed.httpBodyStreamPath().has_value());
    const QString body = *streamed.httpBodyStreamPath();
    const qint64 fullSize = QFileInfo(body).size();

    auto download = RemoteDownload::initWithURLRequest(streamed, delegate);
    ASSERT_TRUE(download->connection());
    bool cut = false;
    // Progress above zero proves that sending has begun. The flag lets the file be cut once and is
    // set only if the resize succeeds.
    QObject::connect(download->connection(), &QNetworkReply::uploadProgress, [&](qint64 sent, qint64) {
        if (!cut && sent > 0)
            cut = QFile::resize(body, fullSize / 4);
    });
    EXPECT_TRUE(onlyOutcome().failed);
    // Without this check, a failure from some other cause, before any byte was sent, could pass
    // for the one under test.
    EXPECT_TRUE(cut);
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error the request body %1 changed while it was sent")
                                       .arg(body)))
        << logText().toStdString();
    // The server may have recorded nothing or a partial upload. Either is acceptable as long as no
    // recorded body reaches the full size.
    for (const ReferenceServer::Request& request : requestsBeforeAProbe(server, delegate))
        EXPECT_LT(request.body.size(), fullSize) << "a short body, never a finished form";
}

TEST_F(RemoteDownloadTest, GetAndDeleteSendNoBody)
{
    auto get = RemoteDownload::initWithURL(server.url(QStringLiteral("/tarnwick/apphelp.php?app=1")), delegate);
    // Waiting here puts the GET at index 0 of the recorded requests, before the DELETE is even
    // started.
    ASSERT_TRUE(server.waitForRequests(1));
    auto remove = RemoteDownload::initWithURLDeleteData(server.url(QStringLiteral("/items")),
                                                        {{QStringLiteral("id"), QStringLiteral("7 8")}}, delegate);
    ASSERT_TRUE(server.waitForRequests(2));
    const QList<ReferenceServer::Request> requests = server.requests();
    EXPECT_EQ(requests[0].method, QStringLiteral("GET"));
    EXPECT_EQ(requests[0].query, QStringLiteral("app=1"));
    EXPECT_TRUE(requests[0].body.isEmpty());
    EXPECT_EQ(requests[1].method, QStringLiteral("DELETE"));
    // The fields of a DELETE travel in the query, escaped as in a form body: "7 8" becomes
    // "7%208".
    EXPECT_EQ(requests[1].query, QStringLiteral("id=7%208"));
    EXPECT_TRUE(requests[1].body.isEmpty());
    // The two replies may arrive in either order.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate->outcomes.size() == 2; }));
    for (const RecordingDelegate::Outcome& outcome : delegate->outcomes) {
        ASSERT_TRUE(outcome.text.has_value());
        if (outcome.download == get.get())
            EXPECT_TRUE(outcome.text->contains(QStringLiteral("Help"))) << outcome.text->toStdString();
        else
            EXPECT_EQ(outcome.download, remove.get());
    }
    // Two outcomes could also mean one download reporting twice; different pointers rule that out.
    EXPECT_NE(delegate->outcomes[0].download, delegate->outcomes[1].download);
}

TEST_F(RemoteDownloadTest, AnEmptyBodyIsTheEmptyTextNotNothing)
{
    server.respond(QStringLiteral("/empty"), Response{200, {{"Content-Type", "text/plain; charset=utf-8"}}, {}});
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/empty")), delegate);
    const RecordingDelegate::Outcome& outcome = onlyOutcome();
    EXPECT_FALSE(outcome.failed);
    // An empty text and no text are different answers: the former is an empty body, the latter a
    // body that could not be decoded.
    ASSERT_TRUE(outcome.text.has_value());
    EXPECT_TRUE(outcome.text->isEmpty());
}

TEST_F(RemoteDownloadTest, TheResponseCharsetDecidesHowTheBodyIsDecoded)
{
    struct Case {
        QByteArray contentType;
        QByteArray body;
        std::optional<QString> text;
    };
    // The charset is found in quotes, in any case and after other parameters. Without one the body
    // is read as UTF-8. Under an unknown charset plain ASCII can still be read, but the byte E9
    // cannot, nor is it valid UTF-8 on its own. The literal for "Grüße" is split because the "e"
    // would otherwise be taken as a further digit of the escape before it.
    const Case cases[] = {
        {"text/plain; charset=windows-1251", "\xcf\xf0\xe8\xe2\xe5\xf2", QStringLiteral(u"Привет")},
        {"text/html;charset=\"ISO-8859-1\"", "caf\xe9", QStringLiteral(u"café")},
        {"text/plain; Charset=Shift_JIS", "\x93\xfa\x96\x7b", QStringLiteral(u"日本")},
        {"text/plain; format=flowed; charset=KOI8-R", "\xf0\xd2\xc9\xd7\xc5\xd4", QStringLiteral(u"Привет")},
        {"text/plain", "Gr\xc3\xbc\xc3\x9f" "e", QStringLiteral(u"Grüße")},
        {"text/plain; charset=x-unknown-42", "plain 7-bit", QStringLiteral("plain 7-bit")},
        {"text/plain; charset=x-unknown-42", "caf\xe9", std::nullopt},
        {"text/plain; charset=utf-8", "caf\xe9", std::nullopt},
    };
    for (const Case& c : cases) {
        server.respond(QStringLiteral("/text"), Response{200, {{"Content-Type", c.contentType}}, c.body});
        delegate->outcomes.clear();
        auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/text")), delegate);
        const RecordingDelegate::Outcome& outcome = onlyOutcome();
        EXPECT_FALSE(outcome.failed) << c.contentType.toStdString();
        EXPECT_EQ(outcome.text, c.text) << c.contentType.toStdString();
        // The raw bytes remain available even when no text could be made of them.
        EXPECT_EQ(download->receivedData(), c.body);
    }
    EXPECT_FALSE(logText().contains(QStringLiteral("ERR"))) << "undecodable text is no error";
}

TEST_F(RemoteDownloadTest, AnErrorStatusArrivesAsText)
{
    server.respond(QStringLiteral("/broken"), Response{500, {{"Content-Type", "text/html"}}, "<h1>boom</h1>"});
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/broken")), delegate);
    // A status of 500 does not make the download fail. Whoever receives the text has to look at
    // responseCode() to tell an error page from a real answer.
    const RecordingDelegate::Outcome& outcome = onlyOutcome();
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.text, std::optional<QString>(QStringLiteral("<h1>boom</h1>")));
    EXPECT_EQ(download->responseCode(), 500);
}

TEST_F(RemoteDownloadTest, ARefusedConnectionFailsOnce)
{
    auto download = RemoteDownload::initWithURL(
        QStringLiteral("http://127.0.0.1:%1/tarnwick/check_version.php").arg(closedPort()), delegate);
    EXPECT_TRUE(onlyOutcome().failed);
    // The text after "Connection error" is the network layer's own wording, so this line depends
    // on it.
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error Connection refused")));
}

TEST_F(RemoteDownloadTest, AServerThatNeverAnswersTimesOut)
{
    RequestLimits limits;
    // Short enough to end the test quickly; the same figure has to turn up in the request and in
    // the log line.
    limits.idleTimeout = std::chrono::milliseconds(500);
    server.respond(QStringLiteral("/silent"), Response{200, {}, {}, ReferenceServer::Mode::Silent});
    auto download = RemoteDownload::initWithURLPostData(server.url(QStringLiteral("/silent")),
                                                        {{QStringLiteral("a"), QStringLiteral("b")}}, delegate, limits);
    EXPECT_EQ(download->request().timeoutInterval(), std::chrono::milliseconds(500));
    EXPECT_TRUE(onlyOutcome().failed);
    // A request that timed out is not sent again.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error The request timed out (500 ms without progress)")));
}

TEST_F(RemoteDownloadTest, AConnectionResetInTheMiddleOfTheBodyFailsOnce)
{
    server.respond(QStringLiteral("/reset"), Response{200, {{"Content-Type", "text/plain"}}, QByteArray(4000, 'r'),
                                                      ReferenceServer::Mode::Reset});
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/reset")), delegate);
    // The part of the body that did arrive must not be handed over as if it were the whole text.
    EXPECT_TRUE(onlyOutcome().failed);
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error")));
}

TEST_F(RemoteDownloadTest, AFiftyMegabyteBodyArrivesWhole)
{
    constexpr qint64 size = 50LL * 1024 * 1024;
    server.respond(QStringLiteral("/large"), Response{200, {{"Content-Type", "text/plain"}}, {},
                                                      ReferenceServer::Mode::Large, size});
    // The counter is shared by all downloads of the process, so only the difference over this test
    // says anything.
    const uint64_t before = RemoteDownload::totalDataUsage();
    RequestLimits limits;
    // The default limit is 8 MiB and would refuse this body, so it is raised above the 50 MiB
    // sent.
    limits.maximumBodySize = 64LL * 1024 * 1024;
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/large")), delegate, limits);
    const RecordingDelegate::Outcome& outcome = onlyOutcome(std::chrono::seconds(120));
    ASSERT_TRUE(outcome.text.has_value());
    EXPECT_EQ(outcome.text->size(), size);
    // The server fills the body with one letter. Counting it shows that nothing in between was
    // lost or replaced, which the size alone would not.
    EXPECT_EQ(outcome.text->count(u'x'), size);
    EXPECT_EQ(RemoteDownload::totalDataUsage() - before, static_cast<uint64_t>(size));
}

TEST_F(RemoteDownloadTest, AURLThatCannotBeRequestedFailsAfterTheInitialiserReturned)
{
    // Text that is no URL, a scheme that is not HTTP, and an empty string: each still yields a
    // download object, and the failure follows through the delegate.
    for (const QString& url : {QStringLiteral("not a url"), QStringLiteral("ftp://127.0.0.1/file"), QString()}) {
        delegate->outcomes.clear();
        auto download = RemoteDownload::initWithURL(url, delegate);
        ASSERT_TRUE(download);
        EXPECT_TRUE(delegate->outcomes.empty()) << "told on the next pass of the event loop";
        EXPECT_TRUE(onlyOutcome().failed) << url.toStdString();
        // By the time the outcome comes, the caller already holds the pointer and can match it,
        // which a callback from inside the initialiser would not allow.
        EXPECT_EQ(delegate->outcomes.front().download, download.get());
    }
    EXPECT_EQ(logText().count(QStringLiteral("failed to create connection")), 3);
}

TEST_F(RemoteDownloadTest, DestroyingADownloadCancelsItSilently)
{
    server.respond(QStringLiteral("/silent"), Response{200, {}, {}, ReferenceServer::Mode::Silent});
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/silent")), delegate);
    ASSERT_TRUE(server.waitForRequests(1));
    download.reset();
    ASSERT_TRUE(server.waitForClosedConnections(1)) << "the cancelled request lets go of its connection";
    // Gives a late callback the chance to run, so that an empty list afterwards means silence and
    // not merely haste.
    TestSupport::runQueuedCalls();
    EXPECT_TRUE(delegate->outcomes.empty());

    // Here the failure is already queued when the download is destroyed, so the pending call has
    // to be dropped along with its download.
    auto failing = RemoteDownload::initWithURL(QStringLiteral("not a url"), delegate);
    failing.reset();
    TestSupport::runQueuedCalls();
    EXPECT_TRUE(delegate->outcomes.empty());
}

TEST_F(RemoteDownloadTest, TheDelegateMayDropTheDownloadInItsCallback)
{
    // The delegate owns the download and the download refers back without owning, so the pair
    // forms no cycle. The outcome needs the event loop, so the member is set before the callback
    // can run.
    delegate->owned = RemoteDownload::initWithURL(server.url(QStringLiteral("/tarnwick/bugreport.php")), delegate);
    EXPECT_FALSE(onlyOutcome().failed);
    EXPECT_EQ(delegate->owned, nullptr);
    EXPECT_EQ(delegate->responseCode, 200);

    // The failure path gets the same treatment, since it reaches the delegate through a different
    // callback.
    delegate->outcomes.clear();
    delegate->owned = RemoteDownload::initWithURL(
        QStringLiteral("http://127.0.0.1:%1/").arg(closedPort()), delegate);
    EXPECT_TRUE(onlyOutcome().failed);
    EXPECT_EQ(delegate->owned, nullptr);
}

TEST_F(RemoteDownloadTest, AGoneDelegateHearsNothing)
{
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/tarnwick/bugreport.php")), delegate);
    std::weak_ptr<RecordingDelegate> watcher = delegate;
    // Drops the last owner while the request is under way. The watcher below stays valid only if
    // the download holds an owning reference, so it must have expired.
    delegate.reset();
    ASSERT_TRUE(server.waitForRequests(1));
    // No outcome will come to wait for, so the released reply serves as the sign that the download
    // has ended.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return download->connection() == nullptr; }));
    EXPECT_TRUE(watcher.expired());
    delegate = std::make_shared<RecordingDelegate>();
}

TEST_F(RemoteDownloadTest, ABodyBeyondTheLimitIsRefusedOrCutOffAndFails)
{
    using Mode = ReferenceServer::Mode;
    struct Case {
        Mode mode;
        qint64 size;
        qint64 limit;
        // A null pointer marks a row that must succeed; otherwise this is the text expected in the
        // log.
        const char* failure;
    };
    constexpr qint64 MiB = 1024 * 1024;
    // A body of exactly the limit passes, and one byte more fails. An announced length is refused
    // by its header, as with 1048577 against 1048576; a chunked body announces none and is cut off
    // once it has grown too far. The two routes log different messages.
    const Case cases[] = {
        {Mode::Large, MiB, MiB, nullptr},
        {Mode::Chunked, MiB, MiB, nullptr},
        {Mode::Large, MiB + 1, MiB, "The response body of 1048577 bytes exceeds the limit of 1048576 bytes"},
        {Mode::Chunked, MiB + 1, MiB, "The response body grew past the limit of 1048576 bytes"},
        // The attack itself: a gigabyte, announced or not, against the default limit.
        {Mode::Large, 1024 * MiB, RequestLimits().maximumBodySize,
         "The response body of 1073741824 bytes exceeds the limit of 8388608 bytes"},
        {Mode::Chunked, 1024 * MiB, RequestLimits().maximumBodySize,
         "The response body grew past the limit of 8388608 bytes"},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(static_cast<int>(c.mode)) + " " + std::to_string(c.size);
        server.respond(QStringLiteral("/body"), Response{200, {{"Content-Type", "text/plain"}}, {}, c.mode, c.size});
        delegate->outcomes.clear();
        const uint64_t before = RemoteDownload::totalDataUsage();
        RequestLimits limits;
        limits.maximumBodySize = c.limit;
        auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/body")), delegate, limits);
        const RecordingDelegate::Outcome& outcome = onlyOutcome(std::chrono::seconds(60));
        EXPECT_EQ(outcome.failed, c.failure != nullptr) << label;
        // Bytes past the limit are neither counted nor kept, even for a body that was cut off
        // while arriving.
        EXPECT_LE(RemoteDownload::totalDataUsage() - before, static_cast<uint64_t>(c.limit)) << label;
        EXPECT_LE(download->receivedData().size(), c.limit) << label;
        if (c.failure)
            EXPECT_TRUE(logText().contains(QStringLiteral("Connection error ") + QString::fromLatin1(c.failure)))
                << label;
        else
            EXPECT_EQ(outcome.text->size(), c.size) << label;
    }
}

TEST_F(RemoteDownloadTest, AReplyThatTricklesForeverEndsAtTheDeadline)
{
    // One byte every 50 ms keeps the idle time-out from ever firing.
    server.respond(QStringLiteral("/trickle"), Response{200, {{"Content-Type", "text/plain"}}, {},
                                                        ReferenceServer::Mode::Trickle, 1'000'000,
                                                        std::chrono::milliseconds(50)});
    RequestLimits limits;
    limits.deadline = std::chrono::seconds(1);
    auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/trickle")), delegate, limits);
    EXPECT_TRUE(onlyOutcome().failed);
    // Proves that the download ended in spite of progress, and not because nothing had arrived.
    EXPECT_FALSE(download->receivedData().isEmpty()) << "the reply made progress all along";
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error The request took longer than its deadline of 1000 ms")));
}

TEST_F(RemoteDownloadTest, RedirectsAreFollowedWithinTheOriginOnly)
{
    // A second server has a port of its own, and a different port is enough to make another
    // origin.
    ReferenceServer other;
    ASSERT_TRUE(other.start());
    other.respond(QStringLiteral("/elsewhere"), Response{200, {{"Content-Type", "text/plain"}}, "other origin"});
    server.respond(QStringLiteral("/here"), Response{200, {{"Content-Type", "text/plain"}}, "same origin"});
    struct Case {
        int status;
        QString location;
        bool followed;
        const char* followingMethod;
    };
    // The accepted targets cover an absolute URL, an absolute path and a relative one: "here"
    // resolves against /moved to /here. The last row names the same server by localhost. Origins
    // are compared by the host as written, so it is refused like the other server.
    const Case cases[] = {
        // 307 and 308 send the same request again; 301, 302 and 303 turn a POST into a GET without a body.
        {307, server.url(QStringLiteral("/here")), true, "POST"},
        {308, QStringLiteral("/here"), true, "POST"},
        {302, QStringLiteral("/here"), true, "GET"},
        {303, QStringLiteral("here"), true, "GET"},
        {307, other.url(QStringLiteral("/elsewhere")), false, nullptr},
        {301, other.url(QStringLiteral("/elsewhere")), false, nullptr},
        {302, QStringLiteral("http://localhost:%1/here").arg(server.port()), false, nullptr},
    };
    const QVariantMap form{{QStringLiteral("install_id"), QStringLiteral("6C0D1E8A")}};
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.status) + " " + c.location.toStdString();
        server.respond(QStringLiteral("/moved"), Response{c.status, {{"Location", c.location.toUtf8()}}, "moved"});
        delegate->outcomes.clear();
        // The server keeps its requests from row to row, so each row compares with the count
        // before it.
        const qsizetype requestsBefore = server.requests().size();
        auto download = RemoteDownload::initWithURLPostData(server.url(QStringLiteral("/moved")), form, delegate);
        const RecordingDelegate::Outcome& outcome = onlyOutcome();
        EXPECT_EQ(outcome.failed, !c.followed) << label << "\n" << logText().toStdString();
        if (c.followed) {
            EXPECT_EQ(outcome.text, std::optional<QString>(QStringLiteral("same origin"))) << label;
            const ReferenceServer::Request following = server.requests().last();
            EXPECT_EQ(following.path, QStringLiteral("/here")) << label;
            EXPECT_EQ(following.method, QString::fromLatin1(c.followingMethod)) << label;
            EXPECT_EQ(following.body, following.method == QStringLiteral("POST") ? QByteArray("install_id=6C0D1E8A")
                                                                                  : QByteArray())
                << label;
            // One request for /moved and one for /here. The lambda lists what the server saw and
            // runs only when the check fails.
            EXPECT_EQ(server.requests().size(), requestsBefore + 2) << label << [&] {
                std::string paths;
                for (const ReferenceServer::Request& request : server.requests())
                    paths += " " + request.method.toStdString() + " " + request.path.toStdString() + " "
                             + std::to_string(request.body.size());
                return paths;
            }();
        } else {
            EXPECT_TRUE(logText().contains(QStringLiteral("Connection error Refused a redirect to another origin (")
                                           + c.location))
                << label;
            // The original request is the only one; the refused target is never asked.
            EXPECT_EQ(server.requests().size(), requestsBefore + 1) << label;
        }
    }
    EXPECT_TRUE(other.requests().isEmpty()) << "the form never reaches another origin";

    // The path redirects to itself, so nothing but the limit on the number of redirects can end
    // the chain.
    server.respond(QStringLiteral("/loop"), Response{302, {{"Location", "/loop"}}, {}});
    delegate->outcomes.clear();
    auto looping = RemoteDownload::initWithURL(server.url(QStringLiteral("/loop")), delegate);
    EXPECT_TRUE(onlyOutcome().failed);
    EXPECT_TRUE(logText().contains(QStringLiteral("Connection error Too many redirects (more than 10)")));
}

TEST_F(RemoteDownloadTest, TheDownloadsOfAThreadShareOneAccessManagerThatEndsWithTheLastOfThem)
{
    server.respond(QStringLiteral("/silent"), Response{200, {}, {}, ReferenceServer::Mode::Silent});
    auto first = RemoteDownload::initWithURL(server.url(QStringLiteral("/silent")), delegate);
    auto second = RemoteDownload::initWithURL(server.url(QStringLiteral("/silent")), delegate);
    // A download that could not connect has no reply, so both must exist before their managers are
    // compared.
    ASSERT_TRUE(first->connection() && second->connection());
    EXPECT_EQ(first->connection()->manager(), second->connection()->manager());
    EXPECT_EQ(first->connection()->manager()->thread(), QThread::currentThread());

    QThread thread;
    // Lives on the second thread, so that calls invoked on it run there.
    QObject onThreadContext;
    onThreadContext.moveToThread(&thread);
    QPointer<QNetworkAccessManager> threadManager;
    bool madeOne = false;
    std::unique_ptr<RemoteDownload> onThread;
    thread.start();
    // The call blocks this thread until the lambda is done, which makes capturing the locals by
    // reference sound. The same lambda creates and destroys the download, so both happen on the
    // thread that its manager belongs to.
    QMetaObject::invokeMethod(
        &onThreadContext,
        [&] {
            onThread = RemoteDownload::initWithURL(server.url(QStringLiteral("/silent")), delegate);
            threadManager = onThread->connection()->manager();
            // Compared while both managers exist; later, a new object could reuse the address of a
            // deleted one.
            madeOne = !threadManager.isNull() && threadManager.data() != first->connection()->manager();
            onThread.reset();
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_TRUE(madeOne) << "the thread had a manager of its own";
    EXPECT_TRUE(threadManager.isNull()) << "deleted with the thread's last download";

    // A QPointer becomes null when its object is deleted, so it shows the manager's end without
    // keeping it alive.
    QPointer<QNetworkAccessManager> mainManager = first->connection()->manager();
    first.reset();
    EXPECT_FALSE(mainManager.isNull()) << "the second download still uses it";
    second.reset();
    EXPECT_TRUE(mainManager.isNull());
}

TEST(RemoteDownloadDataUsage, FormatsInBinaryStepsUpToGigabytes)
{
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // A unit changes only above 1024, not at it: 1024 stays "1024.0 b", and 1025 / 1024 rounds to
    // "1.0 Kb". Gigabytes are the last step, so 5 << 40 bytes print as "5120.0 Gb".
    const Case cases[] = {
        {0, "0.0 b"},
        {1024, "1024.0 b"},
        {1025, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {5ULL << 20, "5.0 Mb"},
        {3ULL << 30, "3.0 Gb"},
        {5ULL << 40, "5120.0 Gb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteDownload::formattedDataUsage(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_EQ(RemoteDownload::formattedTotalDataUsage(),
              RemoteDownload::formattedDataUsage(RemoteDownload::totalDataUsage()));
}

// Qt's HTTP stack drops a header beyond its limits whole and reads on; the
// reply must then fail at once rather than wait for a close it cannot frame.
TEST_F(RemoteDownloadTest, AHeaderTooLargeToReadIsRefusedAndFails)
{
    // Builds a header of one Content-Type field plus count further ones, each with its own name
    // and a value of the given length.
    const auto fields = [](int count, qsizetype valueSize) {
        QList<ReferenceServer::HeaderField> headers{{"Content-Type", "text/plain"}};
        for (int i = 0; i < count; ++i)
            headers.append({"X-Field-" + QByteArray::number(i), QByteArray(valueSize, 'v')});
        return headers;
    };
    struct Case {
        const char* name;
        QList<ReferenceServer::HeaderField> headers;
        bool fails;
    };
    // The header can be too large in two ways, by the number of its fields or by the length of
    // one. Each way has a row that is still read and a row that is not.
    const Case cases[] = {
        {"90 fields", fields(90, 8), false},
        {"one field of 8 KiB", fields(1, 8 * 1024), false},
        {"5,000 fields", fields(5000, 1), true},
        {"one field of 300 KiB", fields(1, 300 * 1024), true},
    };
    for (const Case& c : cases) {
        server.respond(QStringLiteral("/header"), Response{200, c.headers, "body"});
        delegate->outcomes.clear();
        // A capture for this row alone, so that the count of one below is not disturbed by the row
        // before.
        LogCapture log;
        auto download = RemoteDownload::initWithURL(server.url(QStringLiteral("/header")), delegate);
        const RecordingDelegate::Outcome& outcome = onlyOutcome(std::chrono::seconds(30));
        EXPECT_EQ(outcome.failed, c.fails) << c.name;
        if (c.fails) {
            EXPECT_EQ(log.linesContaining(QStringLiteral("Connection error The response has no readable header")).size(), 1)
                << c.name;
        } else {
            EXPECT_EQ(outcome.text, QStringLiteral("body")) << c.name;
        }
    }
}
