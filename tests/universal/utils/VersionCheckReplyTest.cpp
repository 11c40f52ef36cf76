/*
 * Checks that a version text from a JSON reply reaches the download page intact. Each reply goes
 * through fromText, its version goes into downloadPageURL, and the "latest" item decoded from that
 * address must equal the same expected text.
 */
#include "VersionCheckReply.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The "latest" value the download page receives.
QString latestInURL(const QString& newVersion)
{
    const QUrl url = VersionCheckReply::downloadPageURL(u"http://127.0.0.1:8000/download_version.php"_s, u"1.0"_s, newVersion);
    // The query is split while still encoded, so an & inside the version stays in its value; only
    // the item found is decoded.
    return QUrlQuery(url.query(QUrl::FullyEncoded)).queryItemValue(u"latest"_s, QUrl::FullyDecoded);
}

TEST(VersionCheckReplyTest, TheNewVersionComesBackUnchangedFromTheDownloadPageAddress)
{
    const struct {
        const char* reply;
        QString newVersion;
    } cases[] = {
        {R"({"new_version":"2.1 (build 7) & more"})", u"2.1 (build 7) & more"_s},
        {R"({"new_version":"\uFDE00"})", u"\uFFFD0"_s},
        {R"({"new_version":"a\uFDD0b\uFFFEc\uFFFF"})", u"a\uFFFDb\uFFFDc\uFFFD"_s},
        {R"({"new_version":"\uD83F\uDFFF-\uDBFF\uDFFF-\uD83D\uDE00"})", u"\uFFFD-\uFFFD-\U0001F600"_s},
        {R"({"new_version":"\u00e9\u65e5"})", u"\u00e9\u65e5"_s},
    };
    for (const auto& row : cases) {
        const std::optional<VersionCheckReply> reply = VersionCheckReply::fromText(QString::fromUtf8(row.reply));
        ASSERT_TRUE(reply) << row.reply;
        EXPECT_EQ(reply->newVersion(), row.newVersion) << row.reply;
        EXPECT_EQ(latestInURL(*reply->newVersion()), row.newVersion) << row.reply;
    }
    // Given straight to the address, a noncharacter goes as the reply would have carried it.
    EXPECT_EQ(latestInURL(u"3\uFDEF"_s), u"3\uFFFD"_s);
}

}
