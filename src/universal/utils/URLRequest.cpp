/*
 * Holds the parts of a request and turns them into the QNetworkRequest that Qt sends. Header
 * fields are a plain list searched without regard to case, so a name occurs once and keeps the
 * order in which it was first set. networkRequest passes on the URL, the header fields and the
 * attributes; the method, the body and the limits stay here for the caller to apply.
 */
#include "URLRequest.h"

#include <algorithm>

URLRequest::URLRequest(QUrl url, RequestLimits limits)
    : m_url(std::move(url))
    , m_limits(limits)
{
}

void URLRequest::setValueForHTTPHeaderField(const QByteArray& value, const QByteArray& field)
{
    const auto existing = std::find_if(m_headerFields.begin(), m_headerFields.end(), [&](const HeaderField& header) {
        return header.first.compare(field, Qt::CaseInsensitive) == 0;
    });
    // A replaced field keeps its place and its first spelling: setting "content-type" after
    // "Content-Type" changes the value alone.
    if (existing != m_headerFields.end())
        existing->second = value;
    else
        m_headerFields.append({field, value});
}

void URLRequest::removeBody()
{
    // Both body sources go, since a stream path left behind would still name a body to send.
    m_httpBody.clear();
    m_httpBodyStreamPath.reset();
    m_headerFields.removeIf([](const HeaderField& header) {
        return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0
               || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    });
}

std::optional<QByteArray> URLRequest::valueForHTTPHeaderField(const QByteArray& field) const
{
    for (const HeaderField& header : m_headerFields) {
        if (header.first.compare(field, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return std::nullopt;
}

QNetworkRequest URLRequest::networkRequest() const
{
    QNetworkRequest request(m_url);
    for (const HeaderField& header : m_headerFields)
        request.setRawHeader(header.first, header.second);
    // These attributes are set on each new request because the shared manager keeps its cookies
    // and credentials between requests.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // One access manager serves every request of a thread: nothing one reply
    // set (a cookie, credentials) may travel with the next request.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // RemoteDownload follows each redirect itself, and only to the same origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}
