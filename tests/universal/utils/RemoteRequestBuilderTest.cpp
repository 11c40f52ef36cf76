/*
 * Pins down the exact requests a builder produces: method, headers, body bytes, query and limits.
 * Each test calls one or more build methods and compares the resulting request with literal
 * values; the streamed form is checked against the in-memory one, so the two must change together.
 * The tests share a fixture that holds the builder, a temporary directory for files and a log
 * capture for counting reported failures.
 */
#include "RemoteRequestBuilder.h"

#include "LogCapture.h"
#include "RemoteDownload.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The boundary here must stay equal to the one spelled out in the expected bodies below, because a
// receiver splits the body by the value in this header.
const QByteArray kMultipartType = QByteArrayLiteral("multipart/form-data; boundary=0xKhTmLbOuNdArY");
const QString kURL = QStringLiteral("http://127.0.0.1:9/upload");

class RemoteRequestBuilderTest : public testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works with paths in
    // a directory that was not created.
    void SetUp() override { ASSERT_TRUE(directory.isValid()); }

    // Declared first, so it is constructed before the builder and destroyed after it.
    LogCapture capturedLog;
    // Removes its contents on destruction, including the body file that the streamed request
    // leaves behind.
    QTemporaryDir directory;
    RemoteRequestBuilder builder;
};

}

TEST_F(RemoteRequestBuilderTest, AFormPostIsTheEscapedFieldsInKeyOrder)
{
    const URLRequest request = builder.formPostRequest(
        kURL, {{QStringLiteral("version"), QStringLiteral("1.2")},
               {QStringLiteral("osversion"), QStringLiteral("Version 10.11.6 (Build 15G31)")},
               {QStringLiteral("install_id"), QStringLiteral("6C0D1E8A-1B1C-4A5E-9F5B-0D3C2B1A0F9E")}});
    EXPECT_EQ(request.httpMethod(), QByteArrayLiteral("POST"));
    // The fields are passed with version first but come out sorted by key: install_id, osversion,
    // version. A space becomes %20, not a plus sign, and parentheses stay as they are.
    EXPECT_EQ(request.httpBody(), QByteArrayLiteral("install_id=6C0D1E8A-1B1C-4A5E-9F5B-0D3C2B1A0F9E"
                                                    "&osversion=Version%2010.11.6%20(Build%2015G31)&version=1.2"));
    EXPECT_EQ(request.valueForHTTPHeaderField("Content-Type"),
              std::optional<QByteArray>("application/x-www-form-urlencoded"));
    EXPECT_EQ(request.url(), QUrl(kURL));
}

TEST_F(RemoteRequestBuilderTest, AJsonPostIsCompactJsonOrNothing)
{
    const std::optional<URLRequest> request = builder.jsonPostRequest(
        kURL, QVariantMap{{QStringLiteral("name"), QStringLiteral("x y")},
                          {QStringLiteral("count"), 3},
                          {QStringLiteral("flags"), QVariantList{true, QVariant::fromValue(nullptr), 1.5}}});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->httpMethod(), QByteArrayLiteral("POST"));
    EXPECT_EQ(request->httpBody(), QByteArrayLiteral("{\"count\":3,\"flags\":[true,null,1.5],\"name\":\"x y\"}"));
    EXPECT_EQ(request->valueForHTTPHeaderField("Content-Type"), std::optional<QByteArray>("application/json"));

    // No JSON value is still a valid request, with an empty body and the JSON content type; only a
    // value that cannot be written yields an empty optional.
    const std::optional<URLRequest> empty = builder.jsonPostRequest(kURL, std::nullopt);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->httpBody().isEmpty());
    EXPECT_EQ(empty->valueForHTTPHeaderField("Content-Type"), std::optional<QByteArray>("application/json"));

    // A date has no JSON form here, and neither has NaN, which is found even inside a nested list.
    const QVariantMap unwritable[] = {
        {{QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(0, Qt::UTC)}},
        {{QStringLiteral("nested"), QVariantList{qQNaN()}}},
    };
    for (const QVariantMap& json : unwritable)
        EXPECT_FALSE(builder.jsonPostRequest(kURL, json));
    // Two rejected maps give two messages, so each failure is logged once and the successful calls
    // above add none.
    EXPECT_EQ(capturedLog.content().count(QStringLiteral("json serialization failed")), 2);
}

TEST_F(RemoteRequestBuilderTest, AMultipartFormMatchesTheDocumentedBodyByteForByte)
{
    // The length is explicit because the data contains a NUL byte: 4 signature bytes, 11 of text,
    // CR LF, 4 that resemble the start of a boundary, then NUL and 0xFF make 23. All must reach
    // the body unchanged.
    const QByteArray file("PK\x03\x04 any bytes \r\n--0x\0\xff", 23);
    const URLRequest request = builder.multipartRequest(kURL, {{QStringLiteral("version"), QStringLiteral("1.2")}},
                                                        QStringLiteral("bugreport.zip"), file);
    EXPECT_EQ(request.httpBody(),
              QByteArrayLiteral("--0xKhTmLbOuNdArY\r\n"
                                "Content-Disposition: form-data; name=\"version\"\r\n"
                                "\r\n"
                                "1.2\r\n"
                                "--0xKhTmLbOuNdArY\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"bugreport.zip\"\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "\r\n")
                  + file + QByteArrayLiteral("\r\n--0xKhTmLbOuNdArY--\r\n"));
    EXPECT_EQ(request.httpMethod(), QByteArrayLiteral("POST"));
    // The lower-case name checks that header lookup ignores case.
    EXPECT_EQ(request.valueForHTTPHeaderField("content-type"), std::optional<QByteArray>(kMultipartType));
    EXPECT_FALSE(request.valueForHTTPHeaderField("Content-Length")) << "the HTTP layer derives it";
}

TEST_F(RemoteRequestBuilderTest, MultipartBodiesWithoutFieldsOrWithoutAFile)
{
    EXPECT_EQ(builder.multipartRequest(kURL, {}, QStringLiteral("a.bin"), QByteArrayLiteral("AB")).httpBody(),
              QByteArrayLiteral("--0xKhTmLbOuNdArY\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n"
                                "Content-Type: application/octet-stream\r\n\r\n"
                                "AB\r\n--0xKhTmLbOuNdArY--\r\n"));
    // Without file data the file part is left out entirely, although a file name is given. The
    // number 1 is written as text and the ö as its two UTF-8 bytes, C3 B6.
    EXPECT_EQ(builder
                  .multipartRequest(kURL, {{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral(u"wörd")}},
                                    QStringLiteral("a.bin"), std::nullopt)
                  .httpBody(),
              QByteArrayLiteral("--0xKhTmLbOuNdArY\r\n"
                                "Content-Disposition: form-data; name=\"a\"\r\n\r\n"
                                "1\r\n--0xKhTmLbOuNdArY\r\n"
                                "Content-Disposition: form-data; name=\"b\"\r\n\r\n"
                                "w\xc3\xb6rd\r\n--0xKhTmLbOuNdArY--\r\n"));
}

TEST_F(RemoteRequestBuilderTest, MultipartNamesCannotBreakOutOfTheirPartHeader)
{
    // A raw quote would end the quoted name, and a raw CR LF would start a new header line. They
    // are percent-encoded as %22, %0D and %0A, so the text after them remains part of the name.
    const QByteArray body = builder
                                .multipartRequest(kURL, {{QStringLiteral("a\"\r\nX-Evil: 1"), 1}},
                                                  QStringLiteral("b\".zip"), QByteArrayLiteral("z"))
                                .httpBody();
    EXPECT_TRUE(body.contains("name=\"a%22%0D%0AX-Evil: 1\"\r\n"));
    EXPECT_TRUE(body.contains("filename=\"b%22.zip\"\r\n"));
}

TEST_F(RemoteRequestBuilderTest, AStreamedMultipartFormWritesTheSameBodyToAFileThatStays)
{
    const QString source = directory.filePath(QStringLiteral("report.zip"));
    const QByteArray file = TestSupport::binaryPattern(200000);
    TestSupport::writeFile(source, file);
    const QString spool = directory.filePath(QStringLiteral("spool"));
    TestSupport::makeDirectory(spool);
    const QVariantMap form{{QStringLiteral("version"), QStringLiteral("1.2")}};

    const URLRequest streamed =
        builder.streamedMultipartRequest(kURL, form, QStringLiteral("report.zip"), source, spool);
    // The in-memory body of the same form and file is the reference, so this test needs no second
    // copy of the multipart layout.
    const QByteArray inMemory = builder.multipartRequest(kURL, form, QStringLiteral("report.zip"), file).httpBody();
    // Must be fatal, since the following lines dereference the optional.
    ASSERT_TRUE(streamed.httpBodyStreamPath().has_value());
    EXPECT_TRUE(streamed.httpBodyStreamPath()->startsWith(spool + QStringLiteral("/mail-")));
    EXPECT_TRUE(streamed.httpBodyStreamPath()->endsWith(QStringLiteral(".txt")));
    EXPECT_EQ(TestSupport::readFile(*streamed.httpBodyStreamPath()), inMemory);
    EXPECT_TRUE(streamed.httpBody().isEmpty());
    // The body lives in a file and httpBody() is empty, so the builder states the length itself,
    // unlike for the in-memory form. It counts the whole multipart body, not just the 200000 bytes
    // of the file.
    EXPECT_EQ(streamed.valueForHTTPHeaderField("Content-Length"),
              std::optional<QByteArray>(QByteArray::number(inMemory.size())));
    EXPECT_EQ(streamed.valueForHTTPHeaderField("Content-Type"), std::optional<QByteArray>(kMultipartType));
}

TEST_F(RemoteRequestBuilderTest, GetAndDeleteHaveNoBodyAndDeleteCarriesItsDictionaryInTheQuery)
{
    const URLRequest get = builder.getRequest(QStringLiteral("http://127.0.0.1:9/tarnwick/apphelp.php?app=1"));
    EXPECT_EQ(get.httpMethod(), QByteArrayLiteral("GET"));
    EXPECT_TRUE(get.httpBody().isEmpty());
    EXPECT_EQ(get.url().query(), QStringLiteral("app=1"));

    const URLRequest remove = builder.deleteRequest(kURL, {{QStringLiteral("id"), QStringLiteral("7 8")}});
    EXPECT_EQ(remove.httpMethod(), QByteArrayLiteral("DELETE"));
    EXPECT_TRUE(remove.httpBody().isEmpty());
    // Asks for the encoded form because the default one would show %20 as a space.
    EXPECT_EQ(remove.url().query(QUrl::FullyEncoded), QStringLiteral("id=7%208"));
    // An empty dictionary must leave the URL unchanged, without a trailing question mark.
    EXPECT_EQ(builder.deleteRequest(kURL, {}).url(), QUrl(kURL));
}

TEST_F(RemoteRequestBuilderTest, EveryRequestCarriesTheLimitsItWasBuiltWith)
{
    const RequestLimits defaults;
    EXPECT_EQ(defaults.idleTimeout, std::chrono::seconds(60));
    EXPECT_EQ(defaults.deadline, std::chrono::minutes(2));
    EXPECT_EQ(defaults.maximumBodySize, 8 * 1024 * 1024);
    // The static functions take no limits, so their requests must carry the defaults, with and
    // without the file arguments.
    EXPECT_EQ(RemoteDownload::urlRequestWithURL(kURL, {}, QStringLiteral("a"), std::nullopt).limits(), defaults);
    EXPECT_EQ(RemoteDownload::urlRequestWithURL(kURL, {}).limits(), defaults);

    // Idle timeout, deadline and maximum body size, each different from its default so that a
    // method falling back to the defaults is noticed.
    const RequestLimits tight{std::chrono::milliseconds(500), std::chrono::seconds(3), 1000};
    const RemoteRequestBuilder limited(tight);
    // Dereferencing the JSON request is valid because a missing value still gives a request. The
    // streamed one names a source file that was never created, and must carry the limits all the
    // same.
    const URLRequest requests[] = {
        limited.getRequest(kURL),
        limited.formPostRequest(kURL, {}),
        *limited.jsonPostRequest(kURL, std::nullopt),
        limited.multipartRequest(kURL, {}, QStringLiteral("a"), QByteArrayLiteral("b")),
        limited.streamedMultipartRequest(kURL, {}, QStringLiteral("a"), directory.filePath(QStringLiteral("none")),
                                         directory.path()),
        limited.deleteRequest(kURL, {}),
    };
    for (const URLRequest& request : requests) {
        EXPECT_EQ(request.limits(), tight) << request.httpMethod().toStdString();
        // The interval is the idle timeout of 500 ms, not the 3 s deadline.
        EXPECT_EQ(request.timeoutInterval(), std::chrono::milliseconds(500));
    }
}

TEST_F(RemoteRequestBuilderTest, TheNetworkRequestNeverUsesCachesCookiesOrStoredCredentialsNorFollowsRedirectsItself)
{
    URLRequest request = builder.formPostRequest(kURL, {});
    // The value comes first and the field name second.
    request.setValueForHTTPHeaderField("x", "X-Probe");
    const QNetworkRequest network = request.networkRequest();
    EXPECT_EQ(network.url(), QUrl(kURL));
    EXPECT_EQ(network.rawHeader("X-Probe"), QByteArrayLiteral("x"));
    // Attributes come back as QVariant, hence the conversion before comparing with the enum
    // values. With the manual redirect policy Qt hands a redirect reply to the caller instead of
    // following it.
    EXPECT_EQ(network.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::AlwaysNetwork);
    EXPECT_EQ(network.attribute(QNetworkRequest::CookieLoadControlAttribute).toInt(), QNetworkRequest::Manual);
    EXPECT_EQ(network.attribute(QNetworkRequest::CookieSaveControlAttribute).toInt(), QNetworkRequest::Manual);
    EXPECT_EQ(network.attribute(QNetworkRequest::AuthenticationReuseAttribute).toInt(), QNetworkRequest::Manual);
    EXPECT_EQ(network.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
              QNetworkRequest::ManualRedirectPolicy);
}
