#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

class RemoteDownload;

// Hears the outcome of a RemoteDownload: exactly one of the outcome calls
// per started request, on the thread that started it, unless the download
// is destroyed first. The download is valid during the call, and the
// delegate may destroy it there.
class RemoteDownloadDelegate {
public:
    virtual ~RemoteDownloadDelegate() = default;

    // The request could not be started or failed in transport.
    virtual void downloadFailed(RemoteDownload* download) = 0;
    // For list results; RemoteDownload itself never sends it.
    virtual void downloadArraySuccessful(RemoteDownload* download, const QVariantList& array) = 0;
    // The request completed, whatever its status code; the body as text, absent
    // when it could not be decoded.
    virtual void downloadStringSuccessful(RemoteDownload* download, const std::optional<QString>& string) = 0;
    // Credentials for servers that want them; RemoteDownload itself never asks.
    virtual std::optional<QString> oauth2Authentication() { return std::nullopt; }
};
