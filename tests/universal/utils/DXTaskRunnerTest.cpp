/*
 * Runs real programs and checks the text that comes back, mostly by handing a small script to
 * /bin/sh. The result is optional: it is missing when the program cannot be started or its output
 * is not valid UTF-8, while empty output and a non-zero exit status still give a text.
 */
#include "DXTaskRunner.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::optional<QString> shellOutput(const QString& script, const QStringList& extra = {})
{
    // With -c, the shell takes the first extra argument as $0 and the others as $1 onwards.
    return DXTaskRunner::runTask(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script} + extra)
        ->standardOutput();
}

TEST(DXTaskRunner, CollectsStandardOutputOnly)
{
    EXPECT_EQ(shellOutput(QStringLiteral("printf 'hello\\n'; echo noise >&2; printf 'w\\303\\266rld'")),
              QStringLiteral("hello\nwörld"));
}

TEST(DXTaskRunner, PassesArgumentsVerbatimWithoutAShell)
{
    // The leading "sh" becomes $0 and so is missing from the output. The last argument is empty
    // and shows up as the second bar at the end.
    const QStringList arguments{QStringLiteral("sh"), QStringLiteral("a b"), QStringLiteral("$HOME"),
                                QStringLiteral("\"quoted\"; rm -rf x"), QString()};
    EXPECT_EQ(shellOutput(QStringLiteral("printf '%s|' \"$@\""), arguments),
              QStringLiteral("a b|$HOME|\"quoted\"; rm -rf x||"));
}

TEST(DXTaskRunner, ReadsLargeOutputToTheEnd)
{
    // Writes 64 times 131072 bytes, 8 MiB in all, plus the three letters of END. That is far more
    // than a pipe holds, so the program can finish only if its output is read while it runs.
    const std::optional<QString> output =
        shellOutput(QStringLiteral("i=0; while [ $i -lt 64 ]; do head -c 131072 /dev/zero | tr '\\0' 'a'; "
                                   "i=$((i+1)); done; printf END"));
    ASSERT_TRUE(output);
    EXPECT_EQ(output->size(), 64 * 131072 + 3);
    EXPECT_TRUE(output->endsWith(QStringLiteral("aEND")));
}

TEST(DXTaskRunner, EmptyOutputAndExitStatusAreNotFailures)
{
    // A missing result would not equal an empty string, so this also proves that there is a text.
    EXPECT_EQ(shellOutput(QStringLiteral("exit 0")), QString());
    EXPECT_EQ(shellOutput(QStringLiteral("printf partial; exit 3")), QStringLiteral("partial"));
}

TEST(DXTaskRunner, InvalidUtf8GivesNoText)
{
    // In turn: bytes that never occur in UTF-8, a three-byte sequence cut after two, an overlong
    // form and an encoded surrogate.
    for (const QString& script : {QStringLiteral("printf 'ok\\377\\376'"), QStringLiteral("printf 'cut \\342\\202'"),
                                  QStringLiteral("printf '\\300\\257'"), QStringLiteral("printf '\\355\\240\\200'")})
        EXPECT_FALSE(shellOutput(script)) << script.toStdString();
}

TEST(DXTaskRunner, MissingOrNonExecutableProgramGivesNoOutput)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString plainFile = directory.filePath(QStringLiteral("not-a-program"));
    // The content is a working script, so only the permissions keep it from running.
    TestSupport::writeFile(plainFile, "#!/bin/sh\necho hi\n");

    for (const QString& program : {directory.filePath(QStringLiteral("missing")), plainFile}) {
        const std::shared_ptr<DXTaskRunner> runner = DXTaskRunner::runTask(program, {});
        EXPECT_FALSE(runner->standardOutput()) << program.toStdString();
        EXPECT_EQ(runner->task().state(), QProcess::NotRunning);
    }
}

TEST(DXTaskRunner, RunsAScriptWrittenByTheTest)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString script = directory.filePath(QStringLiteral("list"));
    TestSupport::writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$@\"\n");
    // The file needs the execute bit to be started directly.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const std::shared_ptr<DXTaskRunner> runner =
        DXTaskRunner::runTask(script, {QStringLiteral("simctl"), QStringLiteral("list"), QStringLiteral("devices")});
    EXPECT_EQ(runner->standardOutput(), QStringLiteral("simctl\nlist\ndevices\n"));
    EXPECT_EQ(runner->task().arguments().size(), 3);
}

}
