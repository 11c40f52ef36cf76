/*
 * Checks the round trip from a directory path to bookmark bytes and back, the rejection of bytes
 * that hold no absolute path, and access to missing paths and plain files. The tests work on real
 * entries in temporary directories.
 */
#include "SecurityScopedBookmark.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SecurityScopedBookmark, BookmarkResolvesToTheChosenDirectory)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString chosen = directory.filePath(QStringLiteral("Devices ü"));
    TestSupport::makeDirectory(chosen);

    // The path goes in with a trailing slash and must come back without it, blank and ü intact.
    const std::optional<QByteArray> bookmark = SecurityScopedBookmark::bookmarkDataForPath(chosen + u'/');
    ASSERT_TRUE(bookmark);
    EXPECT_EQ(SecurityScopedBookmark::resolveBookmarkData(*bookmark), chosen);
    EXPECT_TRUE(SecurityScopedBookmark::startAccessing(chosen));
}

TEST(SecurityScopedBookmark, BytesThatNameNoAbsolutePathDoNotResolve)
{
    EXPECT_FALSE(SecurityScopedBookmark::bookmarkDataForPath(QString()));
    // The explicit length 4 keeps the NUL inside the array; without it the bytes would end at
    // "/a", an absolute path.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("relative/path"), QByteArray("/bad\xff\xfe"),
                                    QByteArray("/a\0b", 4), QByteArray("bplist00\xd1\x01\x02")})
        EXPECT_FALSE(SecurityScopedBookmark::resolveBookmarkData(bytes)) << bytes.toHex().toStdString();
}

TEST(SecurityScopedBookmark, AccessNeedsAReadableDirectory)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    TestSupport::writeFile(directory.filePath(QStringLiteral("file")), "x");

    EXPECT_FALSE(SecurityScopedBookmark::startAccessing(directory.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(SecurityScopedBookmark::startAccessing(directory.filePath(QStringLiteral("file"))));
}
