#pragma once

#include "RemoteDownloadDelegate.h"
#include "TextEncoding.h"
#include "URLRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// One HTTP request and its outcome. Each initialiser builds the request,
// starts it at once and answers the running download; the caller keeps it
// alive until its delegate has heard the outcome. The body is gathered,
// decoded in the charset the response names (UTF-8 when it names none, 7-bit
// ASCII as the last resort) and handed to the delegate as text, whatever the
// status code; transport failures (refused, reset, time-out) go to
// downloadFailed. Callbacks arrive on the event loop of the thread that
// created the download. Destroying it cancels the request silently.
class RemoteDownload : public QObject {
    Q_OBJECT

public:
    using DelegatePointer = std::weak_ptr<RemoteDownloadDelegate>;

    ~RemoteDownload() override;

    // GET.
    static std::unique_ptr<RemoteDownload> initWithURL(const QString& url, DelegatePointer delegate);
    // The request as given; url() becomes its URL's path.
    static std::unique_ptr<RemoteDownload> initWithURLRequest(const URLRequest& request, DelegatePointer delegate);
    // POST of a URL-encoded form.
    static std::unique_ptr<RemoteDownload> initWithURLPostData(const QString& url, const QVariantMap& postData,
                                                               DelegatePointer delegate);
    // POST of compact JSON (no body without a dictionary); nothing when the
    // dictionary holds a value JSON cannot carry.
    static std::unique_ptr<RemoteDownload> initWithURLPostJson(const QString& url,
                                                               const std::optional<QVariantMap>& postJson,
                                                               DelegatePointer delegate);
    // POST of a multipart form: the fields, then the file part when file bytes are given.
    static std::unique_ptr<RemoteDownload> initWithURL(const QString& url, const QVariantMap& postData,
                                                       const QString& fileName,
                                                       const std::optional<QByteArray>& fileData,
                                                       DelegatePointer delegate);
    // DELETE without a body; the dictionary becomes the URL's query when it has entries.
    static std::unique_ptr<RemoteDownload> initWithURLDeleteData(const QString& url, const QVariantMap& deleteData,
                                                                 DelegatePointer delegate);

    // The multipart form request, built in memory.
    static URLRequest urlRequestWithURL(const QString& url, const QVariantMap& postData, const QString& fileName,
                                        const std::optional<QByteArray>& fileData);
    // The multipart form request with its body written to a new file
    // "mail-XXXXXX.txt" in tmpPath (the system's temporary directory when
    // empty) and streamed from there; the file part is read from filePath.
    // The body file stays after the request.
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

    // The time-out that the initialisers and builders give their requests (60 seconds).
    static std::chrono::milliseconds defaultTimeoutInterval();
    static void setDefaultTimeoutInterval(std::chrono::milliseconds interval);

private:
    RemoteDownload(QString url, URLRequest request, DelegatePointer delegate);
    static std::unique_ptr<RemoteDownload> start(QString url, URLRequest request, DelegatePointer delegate);

    bool openConnection();
    void dropConnection();
    void connectionDidReceiveResponse();
    void connectionDidReceiveData();
    void connectionDidFailWithError(const QString& error);
    void connectionDidFinishLoading();
    void connectionFinished();
    void connectionTimedOut();

    QByteArray m_receivedData;
    DelegatePointer m_downloadDelegate;
    TextEncoding m_receivedEncoding = TextEncoding::utf8();
    QString m_url;
    QNetworkReply* m_connection = nullptr;
    int64_t m_responseCode = 0;
    URLRequest m_request;

    QNetworkAccessManager* m_manager = nullptr;
    QFile* m_bodyStream = nullptr;
    QTimer* m_idleTimer = nullptr;
    bool m_timedOut = false;
};
