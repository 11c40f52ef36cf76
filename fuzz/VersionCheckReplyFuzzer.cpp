// Feeds arbitrary bytes, as the reply text, to the version check's reply
// handling: the JSON is read, its texts are cut to size, and the download
// page URL is built from the new version. Whatever the reply holds, the
// texts stay within their lengths and the URL stays the download page on
// the server with exactly the two query values, the second decoding back to
// the (cut) new version.
// Run through scripts/fuzz (seeds in fuzz/corpus/VersionCheckReplyFuzzer).

#include "DXLCLLogFile.h"
#include "ServerText.h"
#include "VersionCheckReply.h"

#include <QByteArray>
#include <QDir>
#include <QUrlQuery>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kPage = QStringLiteral("http://127.0.0.1:8000/tarnwick/download_version.php");

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Rejected replies are logged; keep that log small and out of the home folder.
    DXLCLLogFile::setPath(QDir::tempPath() + QStringLiteral("/VersionCheckReplyFuzzer.log"));
    DXLCLLogFile::setMaxSize(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<VersionCheckReply> reply = VersionCheckReply::fromText(text);
    if (!reply)
        return 0;
    if (reply->message() && reply->message()->size() > ServerText::kMaximumMessageLength)
        std::abort();
    const QString newVersion = reply->newVersion().value_or(QString());
    if (newVersion.size() > ServerText::kMaximumVersionLength)
        std::abort();

    const QUrl url = VersionCheckReply::downloadPageURL(kPage, QStringLiteral("1.0"), newVersion);
    if (!url.isValid() || url.host() != QStringLiteral("127.0.0.1") || url.port() != 8000
        || url.path() != QStringLiteral("/tarnwick/download_version.php") || url.hasFragment())
        std::abort();
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    if (items.size() != 2 || items[0].first != QStringLiteral("version") || items[0].second != QStringLiteral("1.0")
        || items[1].first != QStringLiteral("latest"))
        std::abort();
    // Unpaired surrogates cannot travel in UTF-8; everything else comes back as it went.
    if (QString::fromUtf8(newVersion.toUtf8()) == newVersion && items[1].second != newVersion)
        std::abort();
    return 0;
}
