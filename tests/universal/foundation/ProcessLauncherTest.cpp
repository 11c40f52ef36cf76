/*
 * Checks that ProcessLauncher hands a program its exact arguments and directory, reports a failed
 * start through its return value, and leaves no child process to reap. The fixture installs one
 * recording program. Successful launches are compared with its record, and failed ones with the
 * list of programs that announced themselves.
 */
#include "ProcessLauncher.h"

#include "FileNameCodec.h"
#include "RecordingPrograms.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>

namespace {

class ProcessLauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programs.isValid());
        programs.install(QStringLiteral("recorder"));
        recorder = programs.binDirectory() + QStringLiteral("/recorder");
    }

    RecordingPrograms programs;
    QString recorder;
};

}

TEST_F(ProcessLauncherTest, ArgumentsAndDirectoryArriveAsTheirExactBytes)
{
    const QString directory = programs.makeTarget(FileNameCodec::decode("d\xe9j\xe0 vu \xff"));
    const QStringList arguments{FileNameCodec::decode("\xe9t\xe9"), QStringLiteral("two words"), QString(),
                                QStringLiteral("$(touch injected) ; \"quoted\"\n'line'")};

    ASSERT_TRUE(ProcessLauncher::startDetached(recorder, arguments, directory));

    // Fields end in NUL, so the empty third argument survives as an empty entry and the line feed
    // does not split the fourth.
    EXPECT_EQ(programs.waitForRecord(QStringLiteral("recorder")), QStringList{directory} + arguments);
    EXPECT_FALSE(QFile::exists(directory + QStringLiteral("/injected")));
}

TEST_F(ProcessLauncherTest, WithoutADirectoryTheProgramStartsInOurs)
{
    ASSERT_TRUE(ProcessLauncher::startDetached(recorder, {QStringLiteral("only")}));

    // The current path is turned into bytes and back through FileNameCodec, giving the same form
    // of text that waitForRecord() returns.
    EXPECT_EQ(programs.waitForRecord(QStringLiteral("recorder")),
              (QStringList{FileNameCodec::decode(QFile::encodeName(QDir::currentPath())), QStringLiteral("only")}));
}

TEST_F(ProcessLauncherTest, FailsWhenTheProgramCannotStart)
{
    const QString plainFile = programs.root() + QStringLiteral("/plain");
    TestSupport::writeFile(plainFile, "not a program");
    const QString directory = programs.makeTarget(QStringLiteral("there"));
    struct Launch {
        const char* label;
        QString program;
        QStringList arguments;
        QString directory;
    };
    // The two NUL cases matter because the system takes C strings: text after the NUL would be cut
    // off, and the program would start with something other than what was asked.
    const QList<Launch> launches{
        {"missing program", programs.binDirectory() + QStringLiteral("/missing"), {}, directory},
        {"not executable", plainFile, {}, directory},
        {"empty program", QString(), {}, directory},
        {"missing directory", recorder, {}, directory + QStringLiteral("/gone")},
        {"directory is a file", recorder, {}, plainFile},
        {"NUL in an argument", recorder, {QStringLiteral("a") + QChar(u'\0') + u'b'}, directory},
        {"NUL in the directory", recorder, {}, directory + QChar(u'\0')},
    };
    for (const Launch& launch : launches)
        EXPECT_FALSE(ProcessLauncher::startDetached(launch.program, launch.arguments, launch.directory)) << launch.label;
    EXPECT_EQ(programs.programsStarted(), QStringList());
}

TEST_F(ProcessLauncherTest, LeavesNoChildOfOursBehind)
{
    ASSERT_TRUE(ProcessLauncher::startDetached(recorder, {}, programs.root()));
    ASSERT_FALSE(ProcessLauncher::startDetached(recorder, {}, programs.root() + QStringLiteral("/gone")));
    ASSERT_FALSE(programs.waitForRecord(QStringLiteral("recorder")).isEmpty());

    int status = 0;
    // With -1 waitpid covers every child. A running child would give 0 and an ended, unreaped one
    // its process id; only having none gives -1 with ECHILD.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}
