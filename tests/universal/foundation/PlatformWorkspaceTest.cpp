#include "PlatformWorkspace.h"

#include "EnvironmentOverride.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A directory first on PATH holding recording programs that stand in for the
// file manager and the terminal: each writes its working directory and its
// arguments, one per line, to "<name>.record" in the recording directory.
class DesktopStandIns : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temporary.isValid());
        m_root = QDir(m_temporary.path()).canonicalPath();
        m_bin = m_root + QStringLiteral("/bin");
        TestSupport::makeDirectory(m_bin);
        m_path.emplace("PATH", (m_bin + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        m_terminal.emplace("TERMINAL", std::nullopt);
        // No session bus: the file manager is reached through the fallback.
        m_bus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
    }

    void installRecorder(const QString& name)
    {
        const QString path = m_bin + u'/' + name;
        TestSupport::writeFile(path, QStringLiteral("#!/bin/sh\n"
                                                    "{ pwd -P; for argument in \"$@\"; do echo \"$argument\"; done; } "
                                                    "> '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                                         .arg(recordPath(name))
                                         .toUtf8());
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString recordPath(const QString& name) const { return m_root + u'/' + name + QStringLiteral(".record"); }

    // The recorded lines once the program has run: working directory, then arguments.
    QStringList waitForRecord(const QString& name) const
    {
        const QString path = recordPath(name);
        if (!TestSupport::waitUntil([&] { return QFileInfo::exists(path); }))
            return {};
        QStringList lines = QString::fromUtf8(TestSupport::readFile(path)).split(u'\n');
        lines.removeLast();
        return lines;
    }

    QString makeTarget(const QString& name)
    {
        const QString directory = m_root + QStringLiteral("/targets/") + name;
        TestSupport::makeDirectory(directory);
        return directory;
    }

    QString m_root;
    QString m_bin;
    std::optional<EnvironmentOverride> m_path;
    std::optional<EnvironmentOverride> m_terminal;

private:
    QTemporaryDir m_temporary;
    std::optional<EnvironmentOverride> m_bus;
};

}

TEST_F(DesktopStandIns, TerminalStartsInTheDirectoryWithNoArguments)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    const QString directory = makeTarget(QStringLiteral("it's a \"dir\" $(touch injected)"));

    EXPECT_TRUE(PlatformWorkspace().openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("x-terminal-emulator")), QStringList{directory});
    EXPECT_FALSE(QFileInfo::exists(directory + QStringLiteral("/injected")));
}

TEST_F(DesktopStandIns, TerminalPrefersTheUsersChoice)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    installRecorder(QStringLiteral("my-terminal"));
    m_terminal->set("my-terminal");
    const QString directory = makeTarget(QStringLiteral("chosen"));

    EXPECT_TRUE(PlatformWorkspace().openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("my-terminal")), QStringList{directory});
    EXPECT_FALSE(QFileInfo::exists(recordPath(QStringLiteral("x-terminal-emulator"))));
}

TEST_F(DesktopStandIns, TerminalFallsBackToTheCommonEmulators)
{
    installRecorder(QStringLiteral("xterm"));
    m_terminal->set("no-such-terminal-program");
    m_path->set(m_bin.toUtf8());
    const QString directory = makeTarget(QStringLiteral("fallback"));

    EXPECT_TRUE(PlatformWorkspace().openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("xterm")), QStringList{directory});
}

TEST_F(DesktopStandIns, TerminalFailsWhenNoEmulatorExists)
{
    m_path->set(m_bin.toUtf8());

    EXPECT_FALSE(PlatformWorkspace().openTerminal(makeTarget(QStringLiteral("none"))));
}

TEST_F(DesktopStandIns, RevealOpensTheParentWithoutAFileManagerService)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QString bundle = makeTarget(QStringLiteral("Sample App.app"));

    EXPECT_TRUE(PlatformWorkspace().revealInFileManager(bundle));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), m_root + QStringLiteral("/targets"));
}

TEST_F(DesktopStandIns, OpenDirectoryOpensTheDirectoryItself)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QString directory = makeTarget(QStringLiteral("data container"));

    EXPECT_TRUE(PlatformWorkspace().openDirectory(directory));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), directory);
}

TEST_F(DesktopStandIns, OpenURLHandsTheAddressToTheBrowser)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QUrl url(QStringLiteral("http://127.0.0.1:8765/tarnwick/apphelp.php?app=1"));

    EXPECT_TRUE(PlatformWorkspace().openURL(url));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), url.toString());
}

TEST(PlatformWorkspace, ClipboardHoldsThePathAsPlainText)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("previous"));
    const QString path = QStringLiteral("/Users/me/Library/Developer/CoreSimulator/Devices/A B");

    EXPECT_TRUE(PlatformWorkspace().copyToClipboard(path));

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), path);
    EXPECT_FALSE(data->hasUrls());
}

TEST(PlatformWorkspace, TerminalCandidatesStartWithTheUsersChoice)
{
    const EnvironmentOverride terminal("TERMINAL", "my-terminal");
    const QStringList candidates = PlatformWorkspace::terminalCandidates();
    EXPECT_EQ(candidates.value(0), QStringLiteral("my-terminal"));
    EXPECT_EQ(candidates.value(1), QStringLiteral("x-terminal-emulator"));
    EXPECT_TRUE(candidates.contains(QStringLiteral("xterm")));
}
