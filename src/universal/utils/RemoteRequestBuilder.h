#pragma once

#include "RequestLimits.h"
#include "URLRequest.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The requests RemoteDownload sends, built without touching the network:
// method, header fields and body bytes exactly as the server receives them,
// each request carrying the builder's limits. Multipart bodies use the fixed
// boundary "0xKhTmLbOuNdArY"; field and file names are quoted so that they
// cannot end their part header early.
class RemoteRequestBuilder {
public:
    explicit RemoteRequestBuilder(RequestLimits limits = {});

    const RequestLimits& limits() const { return m_limits; }

    URLRequest getRequest(const QString& url) const;
    // POST of the URL-encoded form, fields in the dictionary's order.
    URLRequest formPostRequest(const QString& url, const QVariantMap& postData) const;
    // POST of compact JSON (no body without a dictionary); absent, and logged,
    // when the dictionary holds a value JSON cannot carry.
    std::optional<URLRequest> jsonPostRequest(const QString& url, const std::optional<QVariantMap>& postJson) const;
    // POST of a multipart form built in memory: the fields, then the file part
    // when file bytes are given.
    URLRequest multipartRequest(const QString& url, const QVariantMap& postData, const QString& fileName,
                                const std::optional<QByteArray>& fileData) const;
    // The same body written to a new file "mail-XXXXXX.txt" in tmpPath (the
    // system's temporary directory when empty) and streamed from there; the
    // file part is read from filePath. The body file stays after the request.
    // When filePath cannot be read whole (missing, not a regular file, cut
    // short while copied), no body file stays and the stream path is empty:
    // the request then fails to connect instead of sending a short form.
    URLRequest streamedMultipartRequest(const QString& url, const QVariantMap& postData, const QString& fileName,
                                        const QString& filePath, const QString& tmpPath) const;
    // DELETE without a body; the dictionary becomes the URL's query when it has entries.
    URLRequest deleteRequest(const QString& url, const QVariantMap& deleteData) const;

private:
    URLRequest commonRequest(const QString& url) const;
    URLRequest multipartHeaders(const QString& url) const;

    RequestLimits m_limits;
};
