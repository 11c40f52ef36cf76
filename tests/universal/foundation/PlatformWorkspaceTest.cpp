#include "PlatformWorkspace.h"

#include "EnvironmentOverride.h"
#include "FileNameCodec.h"
#include "RecordingPrograms.h"
#include "TerminalCatalog.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Member order matters here. The store's file lies in defaultsDirectory, so the directory is
// declared first, and m_path and m_terminal come after programs so that they are destroyed before
// it, undoing the nested overrides from the inside out.
class DesktopStandIns : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid());
        ASSERT_TRUE(defaultsDirectory.isValid());
        m_root = programs.root();
        m_bin = programs.binDirectory();
        // RecordingPrograms has already put its bin directory first on PATH. Taking over that same
        // value changes nothing yet, but gives the tests an override of their own to set().
        m_path.emplace("PATH", qgetenv("PATH"));
        m_terminal.emplace("TERMINAL", std::nullopt);
    }

    void installRecorder(const QString& name) { programs.install(name); }
    QStringList waitForRecord(const QString& name) const { return programs.waitForRecord(name); }
    QString makeTarget(const QString& name) const { return programs.makeTarget(name); }

    // A workspace reading its terminal choice from a store of this test (empty: the automatic choice).
    PlatformWorkspace workspace() { return PlatformWorkspace(defaults); }
    PlatformWorkspace workspaceChoosing(const QString& terminal, const QStringList& customCommand = {})
    {
        defaults.setObject(terminal, kTerminalApplication);
        // An empty command is not stored, so a command left by an earlier call in the same test
        // stays in the store.
        if (!customCommand.isEmpty())
            defaults.setObject(customCommand, kTerminalCustomCommand);
        defaults.synchronize();
        return PlatformWorkspace(defaults);
    }

    RecordingPrograms programs;
    QTemporaryDir defaultsDirectory;
    UserDefaults defaults{std::make_unique<QSettings>(defaultsDirectory.filePath(QStringLiteral("defaults.ini")),
                                                      QSettings::IniFormat)};
    QString m_root;
    QString m_bin;
    std::optional<EnvironmentOverride> m_path;
    std::optional<EnvironmentOverride> m_terminal;
};

}

// The directory name carries quotes and a command substitution. If a shell evaluated it on the
// way, touch would leave a file named "injected" in the working directory.
TEST_F(DesktopStandIns, TerminalStartsInTheDirectoryWithNoArguments)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    const QString directory = makeTarget(QStringLiteral("it's a \"dir\" $(touch injected)"));

    EXPECT_TRUE(workspace().openTerminal(directory));

    // The first field of a record is the working directory and the arguments follow, so a list of
    // one entry also proves that no argument was passed.
    EXPECT_EQ(waitForRecord(QStringLiteral("x-terminal-emulator")), QStringList{directory});
    EXPECT_FALSE(QFileInfo::exists(directory + QStringLiteral("/injected")));
}

TEST_F(DesktopStandIns, TerminalPrefersTheUsersChoice)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    installRecorder(QStringLiteral("my-terminal"));
    m_terminal->set("my-terminal");
    const QString directory = makeTarget(QStringLiteral("chosen"));

    EXPECT_TRUE(workspace().openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("my-terminal")), QStringList{directory});
    EXPECT_EQ(programs.programsStarted(), QStringList{QStringLiteral("my-terminal")});
}

TEST_F(DesktopStandIns, TheTerminalNameIsTheProgramOpenTerminalWouldStart)
{
    installRecorder(QStringLiteral("xterm"));
    m_terminal->set("no-such-terminal-program");
    // Leaving out /usr/bin and /bin hides any real terminal of the machine, so xterm is the only
    // emulator that can be found.
    m_path->set(m_bin.toUtf8());
    EXPECT_EQ(workspace().terminalName(), QStringLiteral("xterm"));
    EXPECT_EQ(workspace().automaticTerminalName(), QStringLiteral("xterm"));
    // No kitty is installed on this PATH, so the name of a chosen terminal is given without the
    // program being present. For a custom command it is the first word.
    EXPECT_EQ(workspaceChoosing(QStringLiteral("kitty")).terminalName(), QStringLiteral("kitty"));
    EXPECT_EQ(workspaceChoosing(QStringLiteral("custom"), {QStringLiteral("my-term"), QStringLiteral("{dir}")}).terminalName(),
              QStringLiteral("my-term"));
    // A program that exists is still no valid choice here: the name stays empty, and the automatic
    // xterm does not take its place.
    EXPECT_EQ(workspaceChoosing(QStringLiteral("/bin/sh")).terminalName(), QString());
    m_path->set(m_bin.toUtf8() + "/none");
    // The store still holds "/bin/sh" from the call above, so the choice is reset to the automatic
    // one, which finds nothing on a PATH that leads nowhere.
    EXPECT_EQ(workspaceChoosing(QString()).terminalName(), QString());
}

TEST_F(DesktopStandIns, TerminalFallsBackToTheCommonEmulators)
{
    installRecorder(QStringLiteral("xterm"));
    m_terminal->set("no-such-terminal-program");
    m_path->set(m_bin.toUtf8());
    const QString directory = makeTarget(QStringLiteral("fallback"));

    EXPECT_TRUE(workspace().openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("xterm")), QStringList{directory});
}

TEST_F(DesktopStandIns, TerminalFailsWhenNoEmulatorExists)
{
    m_path->set(m_bin.toUtf8());

    EXPECT_FALSE(workspace().openTerminal(makeTarget(QStringLiteral("none"))));
}

// The fixture's session bus address leads nowhere, so the call has to fall back to xdg-open, which
// gets the folder holding the bundle and not the bundle itself.
TEST_F(DesktopStandIns, RevealOpensTheParentWithoutAFileManagerService)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QString bundle = makeTarget(QStringLiteral("Sample App.app"));

    EXPECT_TRUE(workspace().revealInFileManager(bundle));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    // The record holds the working directory and one argument. Asserting the size first keeps
    // at(1) in range when the wait ran out and gave an empty list.
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), m_root + QStringLiteral("/targets"));
}

TEST_F(DesktopStandIns, OpenDirectoryOpensTheDirectoryItself)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QString directory = makeTarget(QStringLiteral("data container"));

    EXPECT_TRUE(workspace().openDirectory(directory));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), directory);
}

TEST_F(DesktopStandIns, OpenURLHandsTheAddressToTheBrowser)
{
    installRecorder(QStringLiteral("xdg-open"));
    const QUrl url(QStringLiteral("http://127.0.0.1:8765/tarnwick/apphelp.php?app=1"));

    EXPECT_TRUE(workspace().openURL(url));

    const QStringList record = waitForRecord(QStringLiteral("xdg-open"));
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record.at(1), url.toString());
}

TEST(PlatformWorkspace, ClipboardHoldsThePathAsPlainText)
{
    // Known earlier contents make a copy that silently does nothing fail the comparison below.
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

TEST_F(DesktopStandIns, UndecodableNamesReachTheRealDirectory)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    installRecorder(QStringLiteral("xdg-open"));
    const QString directory = makeTarget(FileNameCodec::decode("caf\xe9 \xff"));
    // makeTarget() creates a single level, so the directory above has to exist before the bundle
    // inside it is made.
    const QString bundle = makeTarget(FileNameCodec::decode("caf\xe9 \xff/B\xe9ndle.app"));
    PlatformWorkspace desktop = workspace();

    EXPECT_TRUE(desktop.openTerminal(directory));
    EXPECT_EQ(waitForRecord(QStringLiteral("x-terminal-emulator")), QStringList{directory});

    EXPECT_TRUE(desktop.openDirectory(directory));
    EXPECT_EQ(waitForRecord(QStringLiteral("xdg-open")).value(1), directory);
    // The first xdg-open record must go, because waitForRecord() returns as soon as a record
    // exists. Both calls expect the same directory, so a stale record would let the reveal check
    // pass without a second run.
    programs.forgetRecord(QStringLiteral("xdg-open"));
    EXPECT_TRUE(desktop.revealInFileManager(bundle));
    EXPECT_EQ(waitForRecord(QStringLiteral("xdg-open")).value(1), directory);

    EXPECT_TRUE(desktop.copyToClipboard(bundle));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The raw text/plain data carries the exact bytes of the path, while text() gives the readable
    // form, so the two are compared with different conversions.
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), FileNameCodec::encode(bundle));
    EXPECT_EQ(data->text(), FileNameCodec::displayText(bundle));
    EXPECT_EQ(programs.programsStarted(),
              (QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("xdg-open"), QStringLiteral("xdg-open")}));
}

// Each {dir} is replaced inside its own argument, even twice in one, and the result is never split
// or evaluated: the four arguments after the program name arrive as four, with $SHELL still
// literal.
TEST_F(DesktopStandIns, CustomCommandGetsTheDirectoryAsOneArgumentPerPlaceholder)
{
    installRecorder(QStringLiteral("my-terminal"));
    installRecorder(QStringLiteral("x-terminal-emulator"));
    const QString directory =
        makeTarget(FileNameCodec::decode("it's \"a\" $(touch injected); touch also `touch ticks`\nline \xe9"));
    const QStringList command{QStringLiteral("my-terminal"), QStringLiteral("--working-directory={dir}"),
                              QStringLiteral("{dir}"), QStringLiteral("-e"), QStringLiteral("$SHELL; {dir}{dir}")};

    EXPECT_TRUE(workspaceChoosing(TerminalCatalog::customChoice(), command).openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("my-terminal")),
              (QStringList{directory, QStringLiteral("--working-directory=") + directory, directory,
                           QStringLiteral("-e"), QStringLiteral("$SHELL; ") + directory + directory}));
    EXPECT_EQ(programs.programsStarted(), QStringList{QStringLiteral("my-terminal")});
    // One name for each shell construct in the directory name: the substitution, the command after
    // the semicolon and the backticks.
    for (const QString& injected : {QStringLiteral("injected"), QStringLiteral("also"), QStringLiteral("ticks")}) {
        EXPECT_FALSE(QFileInfo::exists(directory + u'/' + injected)) << injected.toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_root + u'/' + injected)) << injected.toStdString();
    }
}

TEST_F(DesktopStandIns, CustomCommandNamedByItsPath)
{
    installRecorder(QStringLiteral("by-path"));
    const QString directory = makeTarget(QStringLiteral("by path"));
    m_path->set("/usr/bin:/bin");

    EXPECT_TRUE(workspaceChoosing(TerminalCatalog::customChoice(), {m_bin + QStringLiteral("/by-path")})
                    .openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("by-path")), QStringList{directory});
}

TEST_F(DesktopStandIns, ChosenTerminalOfTheCatalogueStartsInTheDirectory)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    installRecorder(QStringLiteral("kitty"));
    m_terminal->set("x-terminal-emulator");
    const QString directory = makeTarget(QStringLiteral("chosen 'kitty'"));

    EXPECT_TRUE(workspaceChoosing(QStringLiteral("kitty")).openTerminal(directory));

    EXPECT_EQ(waitForRecord(QStringLiteral("kitty")), QStringList{directory});
    EXPECT_EQ(programs.programsStarted(), QStringList{QStringLiteral("kitty")});
}

TEST_F(DesktopStandIns, AChoiceThatCannotRunStartsNothing)
{
    installRecorder(QStringLiteral("x-terminal-emulator"));
    installRecorder(QStringLiteral("not-a-terminal"));
    const QString directory = makeTarget(QStringLiteral("refused"));
    struct Choice {
        QString terminal;
        QStringList command;
    };
    const QList<Choice> choices{
        {QStringLiteral("konsole"), {}},
        {QStringLiteral("not-a-terminal"), {}},
        {TerminalCatalog::customChoice(), {}},
        {TerminalCatalog::customChoice(), {QString(), QStringLiteral("{dir}")}},
        {TerminalCatalog::customChoice(), {QStringLiteral("no-such-program"), QStringLiteral("{dir}")}},
        {TerminalCatalog::customChoice(), {QStringLiteral("{dir}")}},
    };
    for (const Choice& choice : choices) {
        // Keeps the rounds independent of their order: workspaceChoosing() does not overwrite a
        // stored command with an empty one.
        defaults.removeObjectForKey(kTerminalCustomCommand);
        EXPECT_FALSE(workspaceChoosing(choice.terminal, choice.command).openTerminal(directory))
            << choice.terminal.toStdString() << ' ' << choice.command.join(u' ').toStdString();
    }
    EXPECT_EQ(programs.programsStarted(), QStringList());
}
