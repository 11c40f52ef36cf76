/*
 * Exercises the path helpers on plain strings first, then on a home directory whose name is not
 * valid UTF-8. The last test creates that directory on disk, points the environment at it and
 * compares encoded bytes, since a comparison of displayed text could hide a lost byte.
 */
#include "StandardPaths.h"

#include "EnvironmentOverride.h"
#include "FileNameCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TEST(StandardPaths, AppendingPathComponentLeavesExactlyOneSeparator)
{
    struct Case {
        QString path;
        QString component;
        QString expected;
    };
    // Slashes on both sides of the joint collapse into one. An empty path adds no slash, so a
    // relative component stays relative.
    const Case cases[] = {
        {QStringLiteral("/Users/u"), QStringLiteral("Library"), QStringLiteral("/Users/u/Library")},
        {QStringLiteral("/Users/u/"), QStringLiteral("Library"), QStringLiteral("/Users/u/Library")},
        {QStringLiteral("/Users/u//"), QStringLiteral("/Library/Logs"), QStringLiteral("/Users/u/Library/Logs")},
        {QStringLiteral("/"), QStringLiteral("tmp"), QStringLiteral("/tmp")},
        {QString(), QStringLiteral("tmp"), QStringLiteral("tmp")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StandardPaths::appendingPathComponent(c.path, c.component), c.expected) << c.path.toStdString();
}

TEST(StandardPaths, StandardizedPathResolvesDotsAndTilde)
{
    EXPECT_EQ(StandardPaths::standardizedPath(QStringLiteral("/a/./b/../c//d")), QStringLiteral("/a/c/d"));
    EXPECT_EQ(StandardPaths::standardizedPath(QStringLiteral("~/Logs")), QDir::homePath() + QStringLiteral("/Logs"));
    // Only the tilde of the current user is expanded here; "~other" stays as written.
    EXPECT_EQ(StandardPaths::standardizedPath(QStringLiteral("~other/x")), QStringLiteral("~other/x"));
}

TEST(StandardPaths, LastPathComponent)
{
    EXPECT_EQ(StandardPaths::lastPathComponent(QStringLiteral("/a/b/C-1")), QStringLiteral("C-1"));
    EXPECT_EQ(StandardPaths::lastPathComponent(QStringLiteral("/a/b/")), QStringLiteral("b"));
    EXPECT_EQ(StandardPaths::lastPathComponent(QStringLiteral("name")), QStringLiteral("name"));
    EXPECT_EQ(StandardPaths::lastPathComponent(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(StandardPaths, AHomeThatIsNotUtf8IsKeptExactly)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // The byte E9 followed by "m" is not valid UTF-8.
    const QByteArray home = QFile::encodeName(temporary.path()) + "/h\xe9me";
    ASSERT_EQ(::mkdir(home.constData(), 0755), 0);
    {
        // The inner block ends the lifetime of both overrides before the directory is removed.
        const EnvironmentOverride homeOverride("HOME", home);
        const EnvironmentOverride config("XDG_CONFIG_HOME", home + "/.config");


        EXPECT_EQ(FileNameCodec::encode(StandardPaths::homeDirectory()), home);
        // A missing downloads directory becomes an empty string and fails the comparison.
        EXPECT_EQ(FileNameCodec::encode(StandardPaths::downloadsDirectory().value_or(QString())), home + "/Downloads");
        EXPECT_EQ(FileNameCodec::encode(StandardPaths::standardizedPath(QStringLiteral("~/Logs"))), home + "/Logs");
    }
    ::rmdir(home.constData());
}
