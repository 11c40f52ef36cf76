#include "TerminalCatalog.h"

#include "EnvironmentOverride.h"
#include "RecordingPrograms.h"

#include <gtest/gtest.h>

TEST(TerminalCatalog, InstalledTerminalsAreTheKnownOnesOnPath)
{
    RecordingPrograms programs;
    ASSERT_TRUE(programs.isValid());
    for (const QString& name : {QStringLiteral("xterm"), QStringLiteral("kitty"), QStringLiteral("foot"),
                                QStringLiteral("not-a-terminal")})
        programs.install(name);
    // PATH holds just this directory, so terminals installed on the machine cannot enter the
    // result.
    const EnvironmentOverride path("PATH", programs.binDirectory().toUtf8());

    // The order is neither that of installation nor alphabetical, and the unknown program is left
    // out although it is on PATH.
    EXPECT_EQ(TerminalCatalog::installedTerminals(),
              (QStringList{QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("xterm")}));
}

TEST(TerminalCatalog, KnowsTheCommonEmulators)
{
    const QStringList known = TerminalCatalog::knownTerminals();
    for (const QString& name : {QStringLiteral("x-terminal-emulator"), QStringLiteral("gnome-terminal"),
                                QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"),
                                QStringLiteral("mate-terminal"), QStringLiteral("tilix"), QStringLiteral("alacritty"),
                                QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("wezterm"),
                                QStringLiteral("xterm")})
        EXPECT_TRUE(known.contains(name)) << name.toStdString();
    EXPECT_EQ(known.first(), QStringLiteral("x-terminal-emulator"));
    // The value for a custom command must not collide with the name of a real terminal.
    EXPECT_FALSE(TerminalCatalog::isKnownTerminal(TerminalCatalog::customChoice()));
    EXPECT_FALSE(TerminalCatalog::isKnownTerminal(QStringLiteral("sh")));
}

TEST(TerminalCatalog, CustomCommandReplacesEachPlaceholderInsideItsArgument)
{
    // The directory itself contains "{dir}", so a replacement that scanned its own output again
    // would change it. The blank, semicolon and "$(x)" must stay in one argument.
    const QString directory = QStringLiteral("/tmp/a {dir} b; $(x)");
    struct Case {
        const char* label;
        QStringList command;
        QStringList expanded;
    };
    // The first element is the program and is never expanded, even when it reads "{dir}". An empty
    // program or an empty list gives an empty command.
    const QList<Case> cases{
        {"placeholder alone", {QStringLiteral("term"), QStringLiteral("{dir}")}, {QStringLiteral("term"), directory}},
        {"inside an option",
         {QStringLiteral("term"), QStringLiteral("--cwd={dir}"), QStringLiteral("-x")},
         {QStringLiteral("term"), QStringLiteral("--cwd=") + directory, QStringLiteral("-x")}},
        {"twice in one argument", {QStringLiteral("t"), QStringLiteral("{dir}:{dir}")}, {QStringLiteral("t"), directory + u':' + directory}},
        {"no placeholder", {QStringLiteral("term"), QStringLiteral("-e"), QStringLiteral("sh")},
         {QStringLiteral("term"), QStringLiteral("-e"), QStringLiteral("sh")}},
        {"the program is taken as written", {QStringLiteral("{dir}"), QStringLiteral("{dir}")}, {QStringLiteral("{dir}"), directory}},
        {"no program", {QString(), QStringLiteral("{dir}")}, {}},
        {"empty", {}, {}},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(TerminalCatalog::customCommandForDirectory(testCase.command, directory), testCase.expanded)
            << testCase.label;
}
