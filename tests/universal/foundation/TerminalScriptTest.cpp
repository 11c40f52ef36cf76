/*
 * Checks the AppleScript that opens a directory in Terminal, where a path is quoted twice: for the
 * shell, then as an AppleScript literal. Fixed strings pin down each layer. The last test undoes
 * the outer layer with the helpers below and hands the command to a real shell, using names full
 * of quotes, line breaks and shell syntax.
 */
#include "TerminalScript.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads an AppleScript string literal back the way AppleScript does.
QString decodeAppleScriptLiteral(const QString& literal)
{
    QString text;
    // The bounds skip the enclosing quotes. A backslash consumes the next character too: in the
    // six characters "a\nb" with its quotes, index 2 is the backslash, index 3 turns into a line
    // feed, and index 4 adds b.
    for (qsizetype index = 1; index + 1 < literal.size(); ++index) {
        QChar character = literal.at(index);
        if (character == u'\\') {
            character = literal.at(++index);
            if (character == u'n')
                character = u'\n';
            else if (character == u'r')
                character = u'\r';
        }
        text += character;
    }
    return text;
}

// The string literal given to "do script" in the script's third line.
QString doScriptLiteral(const QString& script)
{
    // Index 2 is right only while the path puts no raw line feed into the script.
    const QString line = script.split(u'\n').at(2);
    return line.mid(QStringLiteral("do script ").size());
}

// No name contains a slash, so each is one directory below the base. Executing an embedded command
// would leave a file called injected.
const QStringList hostileNames = {
    QStringLiteral("plain"),
    QStringLiteral("with blanks  inside"),
    QStringLiteral("it's quoted"),
    QStringLiteral("say \"hello\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("$(touch injected)"),
    QStringLiteral("`touch injected`; touch injected"),
    QStringLiteral("'; touch injected; '"),
    QStringLiteral("line\nfeed"),
    QStringLiteral("ünïcødé ✓"),
};

}

TEST(TerminalScript, HasTheTerminalWindowStructure)
{
    EXPECT_EQ(TerminalScript::scriptForDirectory(QStringLiteral("/Users/me/My App")),
              QStringLiteral("tell application \"Terminal\"\n"
                             "tell window 1\n"
                             "do script \"cd '/Users/me/My App'\"\n"
                             "activate\n"
                             "end tell\n"
                             "end tell\n"));
}

TEST(TerminalScript, EscapesBackslashesQuotesAndLineBreaksInTheLiteral)
{
    EXPECT_EQ(TerminalScript::appleScriptStringLiteral(QStringLiteral("a\\b\"c\nd\re")),
              QStringLiteral("\"a\\\\b\\\"c\\nd\\re\""));
}

TEST(TerminalScript, QuotesSingleQuotesForTheShell)
{
    // The quoted string is closed, an escaped quote is added, and a new quoted string is opened.
    EXPECT_EQ(TerminalScript::shellQuoted(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
}

TEST(TerminalScript, KeepsEveryLineOfTheScriptOnItsOwnLine)
{
    for (const QString& name : hostileNames) {
        // Six lines that each end in a line feed split into seven parts, the last one empty.
        const QStringList lines = TerminalScript::scriptForDirectory(u'/' + name).split(u'\n');
        EXPECT_EQ(lines.size(), 7) << name.toStdString();
        EXPECT_EQ(lines.last(), QString());
    }
}

// The shell command that reaches Terminal changes into exactly the directory
// and runs nothing else, whatever characters its name holds.
TEST(TerminalScript, ShellCommandChangesIntoExactlyTheDirectory)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // Symbolic links are resolved here because pwd -P prints the physical path.
    const QString base = QDir(temporary.path()).canonicalPath();

    for (const QString& name : hostileNames) {
        const QString directory = base + u'/' + name;
        TestSupport::makeDirectory(directory);
        const QString command = decodeAppleScriptLiteral(doScriptLiteral(TerminalScript::scriptForDirectory(directory)));

        QProcess shell;
        shell.setWorkingDirectory(base);
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command + QStringLiteral(" && pwd -P")});
        ASSERT_TRUE(shell.waitForFinished()) << name.toStdString();
        EXPECT_EQ(shell.exitCode(), 0) << name.toStdString() << ": " << shell.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), directory + u'\n') << name.toStdString();
        // Code run before the cd would leave its file in the base, code run after it in the
        // directory, so both are checked.
        EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/injected"))) << name.toStdString();
        EXPECT_FALSE(QFileInfo::exists(directory + QStringLiteral("/injected"))) << name.toStdString();
    }
}
