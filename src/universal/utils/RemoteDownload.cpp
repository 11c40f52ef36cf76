#include "RemoteDownload.h"

#include "DXLCLLogFile.h"
#include "DXURLEncoding.h"
#include "Formatter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimer>

#include <atomic>
#include <cmath>

namespace {

const QString kBoundary = QStringLiteral("0xKhTmLbOuNdArY");
constexpr qint64 kCopyChunkSize = 1 << 16;

std::atomic<uint64_t> totalReceivedBytes = 0;
std::atomic<int64_t> defaultTimeoutMilliseconds = URLRequest::kDefaultTimeoutInterval.count();

URLRequest commonRequest(const QString& url)
{
    URLRequest request{QUrl(url)};
    request.setTimeoutInterval(RemoteDownload::defaultTimeoutInterval());
    return request;
}

// Why a value cannot be written as JSON; absent when it can.
std::optional<QString> jsonSerializationError(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return std::nullopt;
    case QMetaType::Float:
    case QMetaType::Double:
        if (!std::isfinite(value.toDouble()))
            return Formatter::format("Invalid number value (%@) in JSON write", value.toString());
        return std::nullopt;
    case QMetaType::QStringList:
        return std::nullopt;
    case QMetaType::QVariantList:
        for (const QVariant& element : value.toList()) {
            if (std::optional<QString> error = jsonSerializationError(element))
                return error;
        }
        return std::nullopt;
    case QMetaType::QVariantMap:
        for (const QVariant& element : value.toMap()) {
            if (std::optional<QString> error = jsonSerializationError(element))
                return error;
        }
        return std::nullopt;
    default:
        return Formatter::format("Invalid type in JSON write (%@)", value.typeName());
    }
}

// A form field name or file name inside a quoted part header: the quote and
// line breaks are escaped as browsers do, so a name cannot end the header early.
QByteArray quotedHeaderValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    value.replace('"', "%22");
    value.replace('\r', "%0D");
    value.replace('\n', "%0A");
    return value;
}

QByteArray fieldText(const QVariant& value)
{
    return value.toString().toUtf8();
}

// The multipart body up to where the file's bytes go (the whole body when no file follows).
QByteArray multipartHead(const QVariantMap& postData, const QString& fileName, bool withFile)
{
    QByteArray body = Formatter::format("--%@\r\n", kBoundary).toUtf8();
    qsizetype remaining = postData.size();
    for (auto field = postData.cbegin(); field != postData.cend(); ++field) {
        body += "Content-Disposition: form-data; name=\"" + quotedHeaderValue(field.key()) + "\"\r\n\r\n";
        body += fieldText(field.value());
        --remaining;
        const bool closes = remaining == 0 && !withFile;
        body += Formatter::format(closes ? "\r\n--%@--\r\n" : "\r\n--%@\r\n", kBoundary).toUtf8();
    }
    if (withFile) {
        body += "Content-Disposition: form-data; name=\"file\"; filename=\"" + quotedHeaderValue(fileName) + "\"\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
    }
    return body;
}

QByteArray multipartTail()
{
    return Formatter::format("\r\n--%@--\r\n", kBoundary).toUtf8();
}

URLRequest multipartRequest(const QString& url)
{
    URLRequest request = commonRequest(url);
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    request.setValueForHTTPHeaderField(Formatter::format("multipart/form-data; boundary=%@", kBoundary).toUtf8(),
                                       QByteArrayLiteral("Content-Type"));
    return request;
}

bool copyFileInto(const QString& sourcePath, QFile& target)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kCopyChunkSize);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return false;
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// The character set a Content-Type value names, such as "text/plain; charset=ISO-8859-1".
std::optional<QString> charsetName(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const QByteArray parameter = parts[index].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().compare("charset", Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty())
            return std::nullopt;
        return QString::fromLatin1(value);
    }
    return std::nullopt;
}

// Errors Qt derives from a complete response's status code: the exchange
// itself worked, and the body is the answer.
bool isStatusError(QNetworkReply::NetworkError error)
{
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

bool isStartableURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
           && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

}

RemoteDownload::RemoteDownload(QString url, URLRequest request, DelegatePointer delegate)
    : m_downloadDelegate(std::move(delegate))
    , m_url(std::move(url))
    , m_request(std::move(request))
{
}

RemoteDownload::~RemoteDownload()
{
    dropConnection();
}

std::unique_ptr<RemoteDownload> RemoteDownload::start(QString url, URLRequest request, DelegatePointer delegate)
{
    std::unique_ptr<RemoteDownload> download(new RemoteDownload(std::move(url), std::move(request),
                                                                std::move(delegate)));
    download->processStart();
    return download;
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURL(const QString& url, DelegatePointer delegate)
{
    return start(url, commonRequest(url), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLRequest(const URLRequest& request,
                                                                   DelegatePointer delegate)
{
    return start(request.url().path(), request, std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLPostData(const QString& url, const QVariantMap& postData,
                                                                    DelegatePointer delegate)
{
    URLRequest request = commonRequest(url);
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    // Said explicitly, though it is what an untyped POST body means anyway.
    request.setValueForHTTPHeaderField(QByteArrayLiteral("application/x-www-form-urlencoded"),
                                       QByteArrayLiteral("Content-Type"));
    request.setHTTPBody(DXURLEncodedDictionary(postData).toUtf8());
    return start(url, std::move(request), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLPostJson(const QString& url,
                                                                    const std::optional<QVariantMap>& postJson,
                                                                    DelegatePointer delegate)
{
    URLRequest request = commonRequest(url);
    if (postJson) {
        if (std::optional<QString> error = jsonSerializationError(*postJson)) {
            DXLogError("json serialization failed %@", *error);
            return nullptr;
        }
        request.setHTTPBody(QJsonDocument(QJsonObject::fromVariantMap(*postJson)).toJson(QJsonDocument::Compact));
    }
    request.setValueForHTTPHeaderField(QByteArrayLiteral("application/json"), QByteArrayLiteral("Content-Type"));
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    return start(url, std::move(request), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURL(const QString& url, const QVariantMap& postData,
                                                            const QString& fileName,
                                                            const std::optional<QByteArray>& fileData,
                                                            DelegatePointer delegate)
{
    return start(url, urlRequestWithURL(url, postData, fileName, fileData), std::move(delegate));
}

std::unique_ptr<RemoteDownload> RemoteDownload::initWithURLDeleteData(const QString& url,
                                                                      const QVariantMap& deleteData,
                                                                      DelegatePointer delegate)
{
    return start(url, urlRequestWithURL(url, deleteData), std::move(delegate));
}

URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& postData,
                                             const QString& fileName, const std::optional<QByteArray>& fileData)
{
    URLRequest request = multipartRequest(url);
    QByteArray body = multipartHead(postData, fileName, fileData.has_value());
    if (fileData)
        body += *fileData + multipartTail();
    request.setHTTPBody(body);
    return request;
}

URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& postData,
                                             const QString& fileName, const QString& filePath,
                                             const QString& tmpPath)
{
    URLRequest request = multipartRequest(url);
    const QString directory = tmpPath.isEmpty() ? QDir::tempPath() : tmpPath;
    QTemporaryFile body(directory + QStringLiteral("/mail-XXXXXX.txt"));
    body.setAutoRemove(false);
    if (!body.open()) {
        DXLogError("Failed to create the request body file in %@", directory);
        request.setHTTPBodyStreamPath(QString());
        return request;
    }
    const QByteArray head = multipartHead(postData, fileName, true);
    if (body.write(head) != head.size() || !copyFileInto(filePath, body)
        || body.write(multipartTail()) != multipartTail().size())
        DXLogError("Failed to write the request body %@ from %@", body.fileName(), filePath);
    body.close();
    request.setValueForHTTPHeaderField(QByteArray::number(QFileInfo(body.fileName()).size()),
                                       QByteArrayLiteral("Content-Length"));
    request.setHTTPBodyStreamPath(body.fileName());
    return request;
}

URLRequest RemoteDownload::urlRequestWithURL(const QString& url, const QVariantMap& deleteData)
{
    URLRequest request = commonRequest(deleteData.isEmpty() ? url : DXURLWithParameters(url, deleteData));
    request.setHTTPMethod(QByteArrayLiteral("DELETE"));
    return request;
}

void RemoteDownload::processStart()
{
    dropConnection();
    m_receivedData = QByteArray();
    m_timedOut = false;
    if (!openConnection()) {
        DXLogError("failed to create connection");
        QMetaObject::invokeMethod(this, &RemoteDownload::processConnectionFailed, Qt::QueuedConnection);
    }
}

void RemoteDownload::processConnectionFailed()
{
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadFailed(this);
}

bool RemoteDownload::openConnection()
{
    if (!isStartableURL(m_request.url()))
        return false;
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);

    const QNetworkRequest request = m_request.networkRequest();
    if (const std::optional<QString>& streamPath = m_request.httpBodyStreamPath()) {
        m_bodyStream = new QFile(*streamPath, this);
        if (!m_bodyStream->open(QIODevice::ReadOnly)) {
            delete m_bodyStream;
            m_bodyStream = nullptr;
            return false;
        }
        m_connection = m_manager->sendCustomRequest(request, m_request.httpMethod(), m_bodyStream);
    } else {
        m_connection = m_manager->sendCustomRequest(request, m_request.httpMethod(), m_request.httpBody());
    }

    if (!m_idleTimer) {
        m_idleTimer = new QTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &QTimer::timeout, this, &RemoteDownload::connectionTimedOut);
    }
    m_idleTimer->setInterval(m_request.timeoutInterval());
    const auto progress = [this] { m_idleTimer->start(); };
    connect(m_connection, &QNetworkReply::metaDataChanged, this, &RemoteDownload::connectionDidReceiveResponse);
    connect(m_connection, &QNetworkReply::readyRead, this, &RemoteDownload::connectionDidReceiveData);
    connect(m_connection, &QNetworkReply::uploadProgress, this, progress);
    connect(m_connection, &QNetworkReply::downloadProgress, this, progress);
    // Queued, so that the delegate may destroy this download (and with it the
    // reply) without pulling the reply out from under its own signal.
    connect(m_connection, &QNetworkReply::finished, this, &RemoteDownload::connectionFinished, Qt::QueuedConnection);
    m_idleTimer->start();
    return true;
}

void RemoteDownload::dropConnection()
{
    if (m_idleTimer)
        m_idleTimer->stop();
    if (m_connection) {
        QNetworkReply* reply = m_connection;
        m_connection = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (m_bodyStream) {
        m_bodyStream->deleteLater();
        m_bodyStream = nullptr;
    }
}

void RemoteDownload::connectionDidReceiveResponse()
{
    m_idleTimer->start();
    m_receivedData = QByteArray();
    const std::optional<QString> charset = charsetName(m_connection->rawHeader(QByteArrayLiteral("Content-Type")));
    m_receivedEncoding = charset ? TextEncoding::fromIANACharSetName(*charset) : TextEncoding::utf8();
    const QVariant status = m_connection->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_responseCode = status.toLongLong();
}

void RemoteDownload::connectionDidReceiveData()
{
    m_idleTimer->start();
    const QByteArray chunk = m_connection->readAll();
    totalReceivedBytes += static_cast<uint64_t>(chunk.size());
    m_receivedData += chunk;
}

void RemoteDownload::connectionTimedOut()
{
    if (!m_connection)
        return;
    m_timedOut = true;
    m_connection->abort();
}

void RemoteDownload::connectionFinished()
{
    if (!m_connection)
        return;
    if (m_connection->bytesAvailable() > 0)
        connectionDidReceiveData();
    const QNetworkReply::NetworkError error = m_connection->error();
    const bool answered = m_connection->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    QString errorDescription;
    if (m_timedOut)
        errorDescription = Formatter::format("The request timed out (%lld ms without progress)",
                                             static_cast<long long>(m_request.timeoutInterval().count()));
    else if (error != QNetworkReply::NoError && !(answered && isStatusError(error)))
        errorDescription = Formatter::format("%@ (network error %d)", m_connection->errorString(),
                                             static_cast<int>(error));
    dropConnection();

    if (errorDescription.isEmpty())
        connectionDidFinishLoading();
    else
        connectionDidFailWithError(errorDescription);
}

void RemoteDownload::connectionDidFailWithError(const QString& error)
{
    DXLogError("Connection error %@", error);
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadFailed(this);
}

void RemoteDownload::connectionDidFinishLoading()
{
    std::optional<QString> text = QString();
    if (!m_receivedData.isEmpty()) {
        text = m_receivedEncoding.decode(m_receivedData);
        if (!text)
            text = TextEncoding::decodeASCII(m_receivedData);
    }
    if (std::shared_ptr<RemoteDownloadDelegate> delegate = m_downloadDelegate.lock())
        delegate->downloadStringSuccessful(this, text);
}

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
    static const char* const units[] = {"b", "Kb", "Mb", "Gb"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value > 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return Formatter::format("%.1f %@", value, units[unit]);
}

std::chrono::milliseconds RemoteDownload::defaultTimeoutInterval()
{
    return std::chrono::milliseconds(defaultTimeoutMilliseconds.load());
}

void RemoteDownload::setDefaultTimeoutInterval(std::chrono::milliseconds interval)
{
    defaultTimeoutMilliseconds = interval.count();
}
