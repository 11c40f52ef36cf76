#pragma once

#include "RemoteDownloadDelegate.h"
#include "RequestLimits.h"
#include "TextEncoding.h"
#include "URLRequest.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;

// One HTTP request and its outcome. Each initialiser builds the request
// (RemoteRequestBuilder), starts it at once and answers the running download;
// the caller keeps it alive until its delegate has heard the outcome. The
// body is gathered, decoded in the charset the response names (UTF-8 when it
// names none, 7-bit ASCII as the last resort) and handed to the delegate as
// text, whatever the status code. Transport failures go to downloadFailed,
// and so does everything the server does beyond the request's limits: no
// progress for the idle time-out, no end by the deadline, a body larger than
// the maximum (refused on its Content-Length, or cut off as it grows), a
// redirect to another origin or an eleventh redirect (same-origin redirects
// are followed by the download itself). Callbacks arrive on the event loop of the
// thread that created the download. Destroying it cancels the request
// silently.
class RemoteDownload : public QObject {
    Q_OBJECT

public:
    using DelegatePointer = std::weak_ptr<RemoteDownloadDelegate>;

    ~RemoteDownload() override;

    // GET.
    static std::unique_ptr<RemoteDownload> initWithURL(const QString& url, DelegatePointer delegate,
                                                       const RequestLimits& limits = {});
    // The request as given, with its own limits; url() becomes its URL's path.
    static std::unique_ptr<RemoteDownload> initWithURLRequest(const URLRequest& request, DelegatePointer delegate);
    // POST of a URL-encoded form.
    static std::unique_ptr<RemoteDownload> initWithURLPostData(const QString& url, const QVariantMap& postData,
                                                               DelegatePointer delegate,
                                                               const RequestLimits& limits = {});
    // POST of compact JSON (no body without a dictionary); nothing when the
    // dictionary holds a value JSON cannot carry.
    static std::unique_ptr<RemoteDownload> initWithURLPostJson(const QString& url,
                                                               const std::optional<QVariantMap>& postJson,
                                                               DelegatePointer delegate,
                                                               const RequestLimits& limits = {});
    // POST of a multipart form: the fields, then the file part when file bytes are given.
    static std::unique_ptr<RemoteDownload> initWithURL(const QString& url, const QVariantMap& postData,
                                                       const QString& fileName,
                                                       const std::optional<QByteArray>& fileData,
                                                       DelegatePointer delegate, const RequestLimits& limits = {});
    // DELETE without a body; the dictionary becomes the URL's query when it has entries.
    static std::unique_ptr<RemoteDownload> initWithURLDeleteData(const QString& url, const QVariantMap& deleteData,
                                                                 DelegatePointer delegate,
                                                                 const RequestLimits& limits = {});

    // The class-level builders, with the default limits (RemoteRequestBuilder
    // builds them with any others).
    static URLRequest urlRequestWithURL(const QString& url, const QVariantMap& postData, const QString& fileName,
                                        const std::optional<QByteArray>& fileData);
    static URLRequest urlRequestWithURL(const QString& url, const QVariantMap& postData, const QString& fileName,
                                        const QString& filePath, const QString& tmpPath);
    static URLRequest urlRequestWithURL(const QString& url, const QVariantMap& deleteData);

    // Starts the exchange; when it cannot be created, the delegate hears
    // downloadFailed on the next pass of the event loop.
    void processStart();
    void processConnectionFailed();

    const QByteArray& receivedData() const { return m_receivedData; }
    std::shared_ptr<RemoteDownloadDelegate> downloadDelegate() const { return m_downloadDelegate.lock(); }
    const TextEncoding& receivedEncoding() const { return m_receivedEncoding; }
    const QString& url() const { return m_url; }
    // The running exchange; null before the start and after the outcome.
    const QNetworkReply* connection() const { return m_connection; }
    // The response's HTTP status code, 0 until a response arrives.
    int64_t responseCode() const { return m_responseCode; }
    const URLRequest& request() const { return m_request; }

    // Response body bytes received by all downloads of this process.
    static uint64_t totalDataUsage();
    static QString formattedTotalDataUsage();
    // "%.1f %@" with the count in b, Kb, Mb or Gb: 1536 bytes print as "1.5 Kb".
    static QString formattedDataUsage(uint64_t bytes);

private:
    RemoteDownload(QString url, URLRequest request, DelegatePointer delegate);
    static std::unique_ptr<RemoteDownload> start(QString url, URLRequest request, DelegatePointer delegate);

    bool openConnection();
    void dropConnection();
    void abortWithFailure(const QString& failure);
    void connectionDidReceiveResponse();
    // False, with the exchange ended as a failure, for a reply without a header.
    bool acceptsHeader();
    void connectionDidReceiveData();
    void followRedirect(const QUrl& target, int status);
    void connectionDidFailWithError(const QString& error);
    void connectionDidFinishLoading();
    void connectionFinished();

    QByteArray m_receivedData;
    DelegatePointer m_downloadDelegate;
    TextEncoding m_receivedEncoding = TextEncoding::utf8();
    QString m_url;
    // Guarded: the access manager owns its replies.
    QPointer<QNetworkReply> m_connection;
    int64_t m_responseCode = 0;
    URLRequest m_request;
    // The request of the current step: m_request, or where a redirect led.
    URLRequest m_hop;
    int m_redirectsLeft = 0;

    // The thread's shared manager, held while this download lives.
    std::shared_ptr<QNetworkAccessManager> m_manager;
    QFile* m_bodyStream = nullptr;
    QTimer m_idleTimer;
    QTimer m_deadlineTimer;
    // Why this download ended the exchange itself (limits, redirects); absent otherwise.
    std::optional<QString> m_failure;
};
