#pragma once

#include "RequestLimits.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <optional>
#include <utility>

// One HTTP request as RemoteDownload performs it: URL, method, header
// fields, and a body held in memory or streamed from a file, with the limits
// the server's reply must keep. Caches, cookies and stored credentials are
// never read or written, and redirects are followed within the same origin
// only.
class URLRequest {
public:
    using HeaderField = std::pair<QByteArray, QByteArray>;

    explicit URLRequest(QUrl url = {}, RequestLimits limits = {});

    const QUrl& url() const { return m_url; }
    void setURL(const QUrl& url) { m_url = url; }
    const QByteArray& httpMethod() const { return m_httpMethod; }
    void setHTTPMethod(const QByteArray& method) { m_httpMethod = method; }

    // Sets a header field, replacing an earlier value of the same field.
    void setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& field);
    std::optional<QByteArray> valueForHTTPHeaderField(const QByteArray& field) const;
    const QList<HeaderField>& allHTTPHeaderFields() const { return m_headerFields; }

    const QByteArray& httpBody() const { return m_httpBody; }
    void setHTTPBody(const QByteArray& body) { m_httpBody = body; }
    // A file whose bytes are sent as the body instead of httpBody.
    const std::optional<QString>& httpBodyStreamPath() const { return m_httpBodyStreamPath; }
    void setHTTPBodyStreamPath(const QString& path) { m_httpBodyStreamPath = path; }
    // No body at all, nor the header fields that describe one.
    void removeBody();

    // The idle time-out: how long the exchange may go without any progress.
    std::chrono::milliseconds timeoutInterval() const { return m_limits.idleTimeout; }
    void setTimeoutInterval(std::chrono::milliseconds interval) { m_limits.idleTimeout = interval; }
    const RequestLimits& limits() const { return m_limits; }
    void setLimits(const RequestLimits& limits) { m_limits = limits; }

    // The request for Qt's network access: URL, header fields, and the cache,
    // cookie, credential and redirect settings.
    QNetworkRequest networkRequest() const;

private:
    QUrl m_url;
    QByteArray m_httpMethod = QByteArrayLiteral("GET");
    QList<HeaderField> m_headerFields;
    QByteArray m_httpBody;
    std::optional<QString> m_httpBodyStreamPath;
    RequestLimits m_limits;
};
