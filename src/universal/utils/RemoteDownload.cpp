#include "RemoteDownload.h"

#include "ByteCount.h"
#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "RemoteRequestBuilder.h"
#include "ResponseTextDecoder.h"
#include "ServerText.h"
#include "ThreadNetworkAccess.h"

#include <QFile>
#include <QNetworkAccessManager>

#include <algorithm>
#include <atomic>

namespace {

// The reply's buffer on this thread's side: bounded, so that the network
// thread hands a fast body over in steps this thread checks one by one.
constexpr qint64 kLargestReadBuffer = 1 << 20;

// Body bytes read by all downloads together. It is atomic so that downloads on different threads
// can add to it.
std::atomic<uint64_t> totalReceivedBytes = 0;

// Errors Qt derives from a complete response's status code: the exchange
// itself worked, and the body is the answer.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // A 404, for example, arrives as ContentNotFoundError, and its body still reaches the delegate
    // through downloadStringSuccessful. Errors outside this list, such as a lost connection, count
    // as failures even when a status code had arrived.
    switch (error) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

// Qt's network manager also opens other schemes, such as local files; this keeps requests to web
// addresses with a host.
bool isStartableURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

int defaultPort(const QUrl& url)
{
    return url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

// Scheme, host and port alike.
bool isSameOrigin(const QUrl& first, const QUrl& second)
{
    // A change from http to https on the same host already counts as another origin.
    return first.scheme().compare(second.scheme(), Qt::CaseInsensitive) == 0
           && first.host().compare(second.host(), Qt::CaseInsensitive) == 0
           && first.port(defaultPort(first)) == second.port(defaultPort(second));
}

constexpr int kMaximumRedirects = 10;

// A body file cut short after the request was built would leave the server
// waiting for the rest, or reading a form without its closing delimiter.
bool hasAnnouncedLength(const QFile& body, const URLRequest& request)
{
    // The header is compared as text: a file of 1024 bytes needs exactly "1024". A request without
    // the header does not pass.
    const std::optional<QByteArray> length = request.valueForHTTPHeaderField(QByteArrayLiteral("Content-Length"));
    return length && *length == QByteArray::number(body.size());
}

// The count's integer type depends on the library, while the %lld in the messages needs a long
// long.
long long milliseconds(std::chrono::milliseconds interval)
{
    return static_cast<long long>(interval.count());
}

}

// Only sets up the timers; nothing is sent before processStart.
RemoteDownload::RemoteDownload(QString url, URLRequest request, DelegatePointer delegate)
    : m_downloadDelegate(std::move(delegate))
    , m_url(std::move(url))
    , m_request(std::move(request))
{
    m_idleTimer.setSingleShot(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        abortWithFailure(Formatter::format("The request timed out (%lld ms without progress)",
                                           milliseconds(m_request.limits().idleTimeout)));
    });
    connect(&m_deadlineTimer, &QTimer::timeout, this, [this] {
        abortWithFailure(Formatter::format("The request took longer than its deadline of %lld ms",
                                           milliseconds(m_request.limits().deadline)));
    });
}

RemoteDownload::~RemoteDownload()
{
    // Disconnects before aborting, so destroying a running download does not call the delegate.
    dropConnection();
}

// A connection that cannot be opened still gives a download object. The delegate hears of the
// failure later, from the event loop, when the caller already holds the pointer.
std::unique_ptr<RemoteDownload> RemoteDownload::start(QString url, URLRequest request, DelegatePointer delegate)
{
    std::unique_ptr<RemoteDownload> download(new RemoteDownload(std::move(url), std::move(request),
                                                                std::move(delegate)));
    download->processStart();
    return download;
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURL(const QString& url, DelegatePointer delegate,
                                                            const RequestLimits& limits)
{
    return start(url, RemoteRequestBuilder(limits).getRequest(url), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLRequest(const URLRequest& request,
                                                                   DelegatePointer delegate)
{
    return start(request.url().path(), request, std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLPostData(const QString& url, const QVariantMap& postData,
                                                                    DelegatePointer delegate,
                                                                    const RequestLimits& limits)
{
    return start(url, RemoteRequestBuilder(limits).formPostRequest(url, postData), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLPostJson(const QString& url,
                                                                    const std::optional<QVariantMap>& postJson,
                                                                    DelegatePointer delegate,
                                                                    const RequestLimits& limits)
{
    std::optional<URLRequest> request = RemoteRequestBuilder(limits).jsonPostRequest(url, postJson);
    // Without a request there is no download and no call to the delegate, so callers must check
    // for null.
    if (!request)
        return nullptr;
    return start(url, std::move(*request), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURL(const QString& url, const QVariantMap& postData,
                                                            const QString& fileName,
                                                            const std::optional<QByteArray>& fileData,
                                                            DelegatePointer delegate, const RequestLimits& limits)
{
    return start(url, RemoteRequestBuilder(limits).multipartRequest(url, postData, fileName, fileData),
                 std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLDeleteData(const QString& url,
                                                                      const QVariantMap& deleteData,
                                                                      DelegatePointer delegate,
                                                                      const RequestLimits& limits)
{
    return start(url, RemoteRequestBuilder(limits).deleteRequest(url, deleteData), std::move(delegate));
}

// Builds the request with default limits and sends nothing; initWithURLRequest can start it.
URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& postData,
                                             const QString& fileName, const std::optional<QByteArray>& fileData)
{
    return RemoteRequestBuilder().multipartRequest(url, postData, fileName, fileData);
}

URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& postData,
                                             const QString& fileName, const QString& filePath,
                                             const QString& tmpPath)
{
    return RemoteRequestBuilder().streamedMultipartRequest(url, postData, fileName, filePath, tmpPath);
}

URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& deleteData)
{
    return RemoteRequestBuilder().deleteRequest(url, deleteData);
}

void RemoteDownload::processStart()
{
    // Ends any exchange still running, so a second call starts afresh.
    dropConnection();
    m_receivedData = QByteArray();
    m_failure.reset();
    // Redirects alter only this copy, because the origin check and the limits keep using the
    // original request.
    m_hop = m_request;
    m_redirectsLeft = kMaximumRedirects;
    // One deadline for the whole exchange, redirects included.
    m_deadlineTimer.start(m_request.limits().deadline);
    if (!openConnection()) {
        m_deadlineTimer.stop();
        DXLogError("failed to create connection");
        // Queued so that the delegate is not called from inside start. If the download is
        // destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(this, &RemoteDownload::processConnectionFailed, Qt::QueuedConnection);
    }
}

void RemoteDownload::processConnectionFailed()
{
    // The lock keeps the delegate alive during the call. The delegate may destroy this download,
    // so no member may be touched afterwards.
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadFailed(this);
}

// The previous connection must have been dropped, because its pointers are overwritten here. On
// false, neither a connection nor a body file is left behind, and reporting the failure is up to
// the caller.
bool RemoteDownload::openConnection()
{
    if (!isStartableURL(m_hop.url()))
        return false;
    if (!m_manager)
        m_manager = ThreadNetworkAccess::manager();
    QNetworkAccessManager* manager = m_manager.get();

    const QNetworkRequest request = m_hop.networkRequest();
    if (const std::optional<QString>& streamPath = m_hop.httpBodyStreamPath()) {
        // An empty path is a body that could not be built.
        if (streamPath->isEmpty())
            return false;
        m_bodyStream = new QFile(*streamPath, this);
        // Checked before sending, since the server would rely on the announced length.
        if (!m_bodyStream->open(QIODevice::ReadOnly) || !hasAnnouncedLength(*m_bodyStream, m_hop)) {
            DXLogError("Cannot send the request body %@: it is missing or not the size it was built with",
                       *streamPath);
            delete m_bodyStream;
            m_bodyStream = nullptr;
            return false;
        }
        m_connection = manager->sendCustomRequest(request, m_hop.httpMethod(), m_bodyStream);
    } else {
        m_connection = manager->sendCustomRequest(request, m_hop.httpMethod(), m_hop.httpBody());
    }

    // The added byte keeps the size above 0, which Qt takes as unlimited. A body limit of 100
    // gives a buffer of 101, and a limit of several megabytes gives 1048576. Clamping before
    // adding keeps a huge limit from overflowing.
    m_connection->setReadBufferSize(
        std::clamp<qint64>(m_request.limits().maximumBodySize, 0, kLargestReadBuffer - 1) + 1);

    // Restarts the timer with the interval set at the end of this function. Upload progress counts
    // too, so a long upload is not taken for a stalled one.
    const auto progress = [this] { m_idleTimer.start(); };
    connect(m_connection, &QNetworkReply::metaDataChanged, this, &RemoteDownload::connectionDidReceiveResponse);
    connect(m_connection, &QNetworkReply::readyRead, this, &RemoteDownload::connectionDidReceiveData);
    connect(m_connection, &QNetworkReply::uploadProgress, this, progress);
    connect(m_connection, &QNetworkReply::downloadProgress, this, progress);
    // Queued, so that the delegate may destroy this download (and with it the
    // reply) without pulling the reply out from under its own signal.
    connect(m_connection, &QNetworkReply::finished, this, &RemoteDownload::connectionFinished, Qt::QueuedConnection);
    m_idleTimer.start(m_request.limits().idleTimeout);
    return true;
}

void RemoteDownload::dropConnection()
{
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    if (QNetworkReply* reply = m_connection) {
        // Cleared first, so that a slot running from here on finds no connection and returns.
        m_connection = nullptr;
        // Must come before the abort, which emits finished and would otherwise report an outcome
        // for a dropped exchange.
        reply->disconnect(this);
        reply->abort();
        // Deleted at once, not later: the thread's manager may outlive this
        // download, and calls the network thread has already queued for the
        // reply must go with it. No caller runs inside one of its signals.
        delete reply;
    }
    // Released after the reply, which reads from the file while it sends.
    if (m_bodyStream) {
        m_bodyStream->deleteLater();
        m_bodyStream = nullptr;
    }
}

// Ends the exchange for a reason of this download's own; the outcome follows
// from the reply's finished signal like any other.
void RemoteDownload::abortWithFailure(const QString& failure)
{
    // The first reason wins: a deadline that fires after the size limit was exceeded does not
    // replace the message.
    if (!m_connection || m_failure)
        return;
    // Set before the abort, because signals raised by it may reach connectionDidReceiveData, which
    // must then read no more.
    m_failure = failure;
    m_idleTimer.stop();
    m_deadlineTimer.stop();
    m_connection->abort();
}

void RemoteDownload::connectionDidReceiveResponse()
{
    m_idleTimer.start();
    if (!acceptsHeader())
        return;
    m_receivedData = QByteArray();
    m_receivedEncoding =
        ResponseTextDecoder::encodingForContentType(m_connection->rawHeader(QByteArrayLiteral("Content-Type")));
    const QVariant status = m_connection->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_responseCode = status.toLongLong();
    const QVariant length = m_connection->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_request.limits().maximumBodySize)
        abortWithFailure(Formatter::format("The response body of %lld bytes exceeds the limit of %lld bytes",
                                           length.toLongLong(),
                                           static_cast<long long>(m_request.limits().maximumBodySize)));
}

bool RemoteDownload::acceptsHeader()
{
    // Every real reply names at least its length or framing. Qt's HTTP stack
    // drops a whole header it finds too large (over 100 fields, or too long)
    // and goes on as if there had been none, which would read the body unframed.
    if (!m_connection->rawHeaderPairs().isEmpty())
        return true;
    abortWithFailure(QStringLiteral("The response has no readable header: none was sent, or it was too large"));
    return false;
}

void RemoteDownload::connectionDidReceiveData()
{
    if (!m_connection || m_failure)
        return;
    m_idleTimer.start();
    // Counts the waiting bytes before reading them: with a limit of 1000, 900 received and 101
    // waiting end the exchange. Refused bytes are neither stored nor added to the usage total.
    if (m_receivedData.size() + m_connection->bytesAvailable() > m_request.limits().maximumBodySize) {
        abortWithFailure(Formatter::format("The response body grew past the limit of %lld bytes",
                                           static_cast<long long>(m_request.limits().maximumBodySize)));
        return;
    }
    const QByteArray chunk = m_connection->readAll();
    totalReceivedBytes += static_cast<uint64_t>(chunk.size());
    m_receivedData += chunk;
}

// Only within the origin of the request: a 307 would otherwise carry the
// form to wherever the server points. 301, 302 and 303 turn a POST into a
// GET without a body, as browsers do; 307 and 308 send the same request again.
void RemoteDownload::followRedirect(const QUrl& target, int status)
{
    // Read before dropConnection stops the timer, as a stopped timer no longer knows its remaining
    // time.
    const std::chrono::milliseconds deadlineLeft = m_deadlineTimer.remainingTimeAsDuration();
    dropConnection();
    // Compared with the original request rather than the last hop, so a chain of redirects cannot
    // drift away from where it began.
    if (!isSameOrigin(m_request.url(), target)) {
        connectionDidFailWithError(Formatter::format(
            "Refused a redirect to another origin (%@)",
            ServerText::shortened(target.toDisplayString(), ServerText::kMaximumVersionLength)));
        return;
    }
    // The counter starts at 10: the tenth redirect lowers it to 0 and is followed, the eleventh
    // finds 0 and fails.
    if (m_redirectsLeft-- <= 0) {
        connectionDidFailWithError(Formatter::format("Too many redirects (more than %d)", kMaximumRedirects));
        return;
    }
    m_hop.setURL(target);
    // A 303 turns any method into GET, while 301 and 302 do so only for POST: a DELETE answered
    // with 302 is sent again as DELETE.
    if (status == 303 || ((status == 301 || status == 302) && m_hop.httpMethod() == "POST")) {
        m_hop.setHTTPMethod(QByteArrayLiteral("GET"));
        m_hop.removeBody();
    }
    // The new hop gets only what is left: with a deadline of 60 seconds and 45 used, 15 remain. An
    // overdue deadline becomes 0 and fires at once.
    m_deadlineTimer.start(std::max(deadlineLeft, std::chrono::milliseconds(0)));
    if (!openConnection())
        connectionDidFailWithError(QStringLiteral("failed to create connection"));
}

void RemoteDownload::connectionFinished()
{
    // A finished call that was already queued can still arrive after the connection was dropped.
    if (!m_connection)
        return;
    // Picks up the last bytes still in the buffer. This can itself exceed the limit and set
    // m_failure, which is why the failure is tested again below.
    if (!m_failure && m_connection->bytesAvailable() > 0)
        connectionDidReceiveData();
    const QNetworkReply::NetworkError error = m_connection->error();
    const bool answered = m_connection->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    const QVariant redirect = m_connection->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!m_failure && error == QNetworkReply::NoError && redirect.isValid()) {
        followRedirect(m_hop.url().resolved(redirect.toUrl()), static_cast<int>(m_responseCode));
        return;
    }
    QString errorDescription;
    // Comes first, because after an abort Qt reports merely a cancelled operation.
    if (m_failure)
        errorDescription = *m_failure;
    else if (error != QNetworkReply::NoError && !(answered && isStatusError(error)))
        errorDescription = Formatter::format("%@ (network error %d)", m_connection->errorString(),
                                             static_cast<int>(error));
    // Qt ends an upload whose body file ran out early with an unspecific error; say what happened.
    if (!errorDescription.isEmpty() && m_bodyStream && !hasAnnouncedLength(*m_bodyStream, m_hop))
        errorDescription = Formatter::format("the request body %@ changed while it was sent: %@",
                                             m_bodyStream->fileName(), errorDescription);
    // Everything needed from the reply and the body file has been read by now. Dropping them
    // before the delegate is told leaves it free to destroy this download.
    dropConnection();

    if (errorDescription.isEmpty())
        connectionDidFinishLoading();
    else
        connectionDidFailWithError(errorDescription);
}

void RemoteDownload::connectionDidFailWithError(const QString& error)
{
    // The error text goes only to the log; the delegate learns just which download failed.
    DXLogError("Connection error %@", error);
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadFailed(this);
}

void RemoteDownload::connectionDidFinishLoading()
{
    // Decoded once the body is complete, so a character split between two chunks is whole again.
    // The text may be absent, and the delegate receives it that way.
    const std::optional<QString> text = ResponseTextDecoder::text(m_receivedData, m_receivedEncoding);
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadStringSuccessful(this, text);
}

// Starts at zero with the program and only grows; redirect hops count as well.
uint64_t RemoteDownload::totalDataUsage()
{
    return totalReceivedBytes;
}

QString RemoteDownload::formattedTotalDataUsage()
{
    return formattedDataUsage(totalDataUsage());
}

QString RemoteDownload::formattedDataUsage(uint64_t bytes)
{
    return ByteCount::format(bytes);
}
