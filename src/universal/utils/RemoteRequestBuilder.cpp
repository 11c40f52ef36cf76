/*
 * Builds requests in steps: commonRequest attaches the limits, and each method then adds its HTTP
 * method, header fields and body. The two multipart methods share the same header, head and tail
 * helpers, so a form built in memory and one written to a file have the same layout. Failures are
 * reported in two ways: the JSON method answers with no request, while the streamed one still
 * answers with a request, but with an empty body stream path.
 */
#include "RemoteRequestBuilder.h"

#include "DXLCLLogFile.h"
#include "DXURLEncoding.h"
#include "Formatter.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

// The Content-Type header names the boundary as it stands. In the body, two hyphens precede it on
// each delimiter line, and two more follow it on the closing one.
const QString kBoundary = QStringLiteral("0xKhTmLbOuNdArY");
constexpr qint64 kCopyChunkSize = 1 << 16;

// Why a value cannot be written as JSON; absent when it can.
std::optional<QString> jsonSerializationError(const QVariant& value)
{
    // Lists and maps are walked recursively and the first error found is handed up. For {"a": [1,
    // NaN]} the walk goes from map to list to number and answers with the message for NaN.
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
        // JSON has no notation for NaN or infinity, and Qt would quietly write null instead.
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
    // Other types, such as dates, byte arrays and QVariantHash, are refused here, before Qt can
    // convert them in its own way.
    default:
        return Formatter::format("Invalid type in JSON write (%@)", value.typeName());
    }
}

// A form field name or file name inside a quoted part header: the quote and
// line breaks are escaped as browsers do, so a name cannot end the header early.
QByteArray quotedHeaderValue(const QString& text)
{
    QByteArray value = text.toUtf8();
    // The order of the replacements does not matter, since none of them produces a character that
    // another one looks for. The name a"b becomes a%22b.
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
    // The opening delimiter is written once here. After that each field writes the delimiter that
    // follows it, which is why the file part below adds none before its header.
    QByteArray body = Formatter::format("--%@\r\n", kBoundary).toUtf8();
    qsizetype remaining = postData.size();
    for (auto field = postData.cbegin(); field != postData.cend(); ++field) {
        body += "Content-Disposition: form-data; name=\"" + quotedHeaderValue(field.key()) + "\"\r\n\r\n";
        body += fieldText(field.value());
        --remaining;
        // With two fields and no file, the first ends with a plain delimiter and the second with
        // the closing one. With a file, both end with a plain one and multipartTail closes the
        // form.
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
    // The leading line break belongs to the delimiter, not to the file's bytes.
    return Formatter::format("\r\n--%@--\r\n", kBoundary).toUtf8();
}

// Copies the whole source, as large as it was when opened, through the guarded
// read: a missing file, a directory or a pipe is refused without blocking, and
// a file that shrinks while it is copied fails instead of leaving a short part.
bool copyFileInto(const QString& sourcePath, QFile& target)
{
    const RegularFile source(sourcePath);
    if (!source.isOpen())
        return false;
    // A source of 150000 bytes is copied as 65536, 65536 and 18928 bytes. An empty source skips
    // the loop and succeeds, which gives an empty file part.
    for (qint64 offset = 0; offset < source.size(); offset += kCopyChunkSize) {
        const std::optional<QByteArray> chunk = source.read(offset, std::min(kCopyChunkSize, source.size() - offset));
        if (!chunk || target.write(*chunk) != chunk->size())
            return false;
    }
    return true;
}

}

RemoteRequestBuilder::RemoteRequestBuilder(RequestLimits limits)
    : m_limits(limits)
{
}

URLRequest RemoteRequestBuilder::commonRequest(const QString& url) const
{
    return URLRequest(QUrl(url), m_limits);
}

URLRequest RemoteRequestBuilder::getRequest(const QString& url) const
{
    // No method is set, so this relies on the default method of URLRequest.
    return commonRequest(url);
}

URLRequest RemoteRequestBuilder::formPostRequest(const QString& url, const QVariantMap& postData) const
{
    URLRequest request = commonRequest(url);
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    // Said explicitly, though it is what an untyped POST body means anyway.
    request.setValueForHTTPHeaderField(QByteArrayLiteral("application/x-www-form-urlencoded"),
                                       QByteArrayLiteral("Content-Type"));
    request.setHTTPBody(DXURLEncodedDictionary(postData).toUtf8());
    return request;
}

std::optional<URLRequest> RemoteRequestBuilder::jsonPostRequest(const QString& url,
                                                                const std::optional<QVariantMap>& postJson) const
{
    URLRequest request = commonRequest(url);
    // An absent dictionary leaves the request without a body, while an empty one is sent as {}.
    if (postJson) {
        if (std::optional<QString> error = jsonSerializationError(*postJson)) {
            DXLogError("json serialization failed %@", *error);
            return std::nullopt;
        }
        request.setHTTPBody(QJsonDocument(QJsonObject::fromVariantMap(*postJson)).toJson(QJsonDocument::Compact));
    }
    request.setValueForHTTPHeaderField(QByteArrayLiteral("application/json"), QByteArrayLiteral("Content-Type"));
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    return request;
}

URLRequest RemoteRequestBuilder::multipartHeaders(const QString& url) const
{
    URLRequest request = commonRequest(url);
    request.setHTTPMethod(QByteArrayLiteral("POST"));
    request.setValueForHTTPHeaderField(Formatter::format("multipart/form-data; boundary=%@", kBoundary).toUtf8(),
                                       QByteArrayLiteral("Content-Type"));
    return request;
}

URLRequest RemoteRequestBuilder::multipartRequest(const QString& url, const QVariantMap& postData,
                                                  const QString& fileName,
                                                  const std::optional<QByteArray>& fileData) const
{
    URLRequest request = multipartHeaders(url);
    // Presence decides, not size: empty file bytes still produce a file part, while absent ones
    // leave fileName unused.
    QByteArray body = multipartHead(postData, fileName, fileData.has_value());
    if (fileData)
        body += *fileData + multipartTail();
    request.setHTTPBody(body);
    return request;
}

URLRequest RemoteRequestBuilder::streamedMultipartRequest(const QString& url, const QVariantMap& postData,
                                                          const QString& fileName, const QString& filePath,
                                                          const QString& tmpPath) const
{
    URLRequest request = multipartHeaders(url);
    const QString directory = tmpPath.isEmpty() ? QDir::tempPath() : tmpPath;
    QTemporaryFile body(directory + QStringLiteral("/mail-XXXXXX.txt"));
    // The QTemporaryFile object is gone when this method returns, before the request is sent, and
    // would take the file with it.
    body.setAutoRemove(false);
    if (!body.open()) {
        DXLogError("Failed to create the request body file in %@", directory);
        request.setHTTPBodyStreamPath(QString());
        return request;
    }
    const QByteArray head = multipartHead(postData, fileName, true);
    // The order of the conditions is the order of the bytes in the file: head, source, tail. The
    // first step that falls short skips the rest.
    if (body.write(head) != head.size() || !copyFileInto(filePath, body)
        || body.write(multipartTail()) != multipartTail().size()) {
        // A short body would still look like a form to the server; this request fails to connect instead.
        DXLogError("Failed to write the request body %@ from %@", body.fileName(), filePath);
        // Needed explicitly, because automatic removal was switched off above.
        body.remove();
        request.setHTTPBodyStreamPath(QString());
        return request;
    }
    // Closing flushes the buffered bytes. The size is read from the file system next, so without
    // this the Content-Length could come out too small. It equals the head plus the source plus
    // the 23 bytes of the tail.
    body.close();
    request.setValueForHTTPHeaderField(QByteArray::number(QFileInfo(body.fileName()).size()),
                                       QByteArrayLiteral("Content-Length"));
    request.setHTTPBodyStreamPath(body.fileName());
    return request;
}

URLRequest RemoteRequestBuilder::deleteRequest(const QString& url, const QVariantMap& deleteData) const
{
    // An empty dictionary leaves the URL exactly as it was given.
    URLRequest request = commonRequest(deleteData.isEmpty() ? url : DXURLWithParameters(url, deleteData));
    request.setHTTPMethod(QByteArrayLiteral("DELETE"));
    return request;
}
