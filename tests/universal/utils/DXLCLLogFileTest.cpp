/*
 * Drives the process-wide log DXLCLLogFile against a file in a temporary directory and reads that
 * file back to check what was written. The fixture sets the path and every option before each
 * test, since the log's settings are static and would otherwise leak from one test to the next.
 * The tests cover the layout of a line, escaping and cutting of messages, rotation into a single
 * ".0" backup, size accounting, closing and reopening, the status summary and writing from several
 * threads. The last test needs no log file and checks how default paths are built from bundles.
 */
#include "DXLCLLogFile.h"

#include "Bundle.h"
#include "EnvironmentOverride.h"
#include "ProcessInfo.h"
#include "SystemLog.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

namespace {

// Every test gets its own log path and the default settings back.
class LogFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test logs to a path
        // that could not be made.
        ASSERT_TRUE(directory.isValid());
        // The Logs folder does not exist yet in the new directory, so the log has to create it
        // itself.
        logPath = directory.filePath(QStringLiteral("Logs/Test.log"));
        DXLCLLogFile::setPath(logPath);
        DXLCLLogFile::setMirrorsToStdErr(false);
        DXLCLLogFile::setAppendsToExistingLogFile(true);
        DXLCLLogFile::setMaxSize(65536);
        DXLCLLogFile::setEscapesLineFeeds(true);
        // Zero leaves messages uncut; the tests with messages of 1000 and 5000 characters depend
        // on it.
        DXLCLLogFile::setMaxMessageSize(0);
        DXLCLLogFile::setShowsFileNames(true);
        DXLCLLogFile::setShowsLineNumbers(true);
        DXLCLLogFile::setShowsFunctionNames(true);
    }

    // Runs before the fixture's members are destroyed, so the log is reset while its directory
    // still exists.
    void TearDown() override { DXLCLLogFile::reset(); }

    // Passes a finished message, so percent signs in it are not formatted. The fixed level, path,
    // line and function give every line the same header, of which only the last path component,
    // Organizer, is shown.
    static void logInfo(const QString& message)
    {
        DXLCLLogFile::logWithIdentifierLevelPathLineFunctionMessage("INFO", 0, "/home/dev/src/Organizer", 38,
                                                                   "refreshAll", message);
    }

    QStringList lines() const
    {
        QString text = QString::fromUtf8(TestSupport::readFile(logPath));
        // The final line feed is removed first, because splitting would otherwise add an empty
        // last line. An empty text is handled separately, since splitting it gives one empty
        // string and not an empty list.
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    QTemporaryDir directory;
    QString logPath;
};

QString linePrefix()
{
    // Process number in decimal and thread number in hexadecimal. The thread is the caller's, so
    // this matches only lines logged from the same thread.
    return Formatter::format("%u:%x ", ProcessInfo::processIdentifier(), ProcessInfo::currentThreadNumber());
}

}

TEST_F(LogFileTest, LineHasTimeStampHeaderAndMessage)
{
    DXLCLLogFile::logWithIdentifier("INFO", 0, "/home/dev/src/Organizer", 38, "refreshAll", "Refresh Start %@", 12);
    DXLCLLogFile::logWithIdentifier("ERR ", 2, "/home/dev/src/Organizer", 38, "refreshAll", "Refresh Start %@", 12);

    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    EXPECT_TRUE(stamp.match(written[0]).hasMatch()) << written[0].toStdString();
    // The stamp takes 23 characters and the space after it one, so the rest of the line starts at
    // 24. The padding in "ERR " is kept, which is why a space stands before the colon in the
    // second line.
    EXPECT_EQ(written[0].mid(24), linePrefix() + QStringLiteral("- INFO:Organizer:38:refreshAll Refresh Start 12"));
    EXPECT_EQ(written[1].mid(24), linePrefix() + QStringLiteral("E ERR :Organizer:38:refreshAll Refresh Start 12"));
}

namespace {

// While it lives, local time is 5 hours 45 minutes east of UTC: an offset no
// build machine has, and one that tells hours and minutes apart. The C
// library caches the zone, so it is read again on both edges.
class PinnedTimeZone {
public:
    // 345 minutes, or 20700 seconds, counted positive to the east as QTimeZone expects.
    static constexpr int kOffsetSeconds = (5 * 60 + 45) * 60;

    // POSIX zone strings count the offset westward, so -5:45 means east of UTC. The variable has
    // to be set before tzset() reads it.
    PinnedTimeZone()
        : m_zone(std::in_place, "TZ", QByteArrayLiteral("TWT-5:45"))
    {
        ::tzset();
    }
    ~PinnedTimeZone()
    {
        // Ends the override by hand, since members are destroyed only after this body and tzset()
        // would then still read the pinned zone.
        m_zone.reset();
        ::tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    // Optional so that the destructor can end the override before it reads the zone again.
    std::optional<EnvironmentOverride> m_zone;
};

}

// Takes the UTC time before and after logging one line and expects the stamp to lie between them.
// A stamp written in UTC would be read 5:45 too early and fall before the bracket.
TEST_F(LogFileTest, TimeStampIsTheLocalTimeToTheMillisecond)
{
    const PinnedTimeZone zone;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    logInfo(QStringLiteral("now"));
    const QDateTime after = QDateTime::currentDateTimeUtc();

    ASSERT_EQ(lines().size(), 1);
    const QString stamp = lines()[0].left(23);
    // The fields read as a time at the pinned offset, compared as instants with the bracket.
    const QDateTime stamped(QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd")),
                            QTime::fromString(stamp.mid(11), QStringLiteral("HH:mm:ss.zzz")),
                            QTimeZone(PinnedTimeZone::kOffsetSeconds));
    // The parsed time is invalid if the stamp departs from the expected layout, so this has to
    // hold before the comparisons mean anything.
    ASSERT_TRUE(stamped.isValid()) << stamp.toStdString();
    EXPECT_LE(before, stamped) << stamp.toStdString() << " is before "
                               << before.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_LE(stamped, after) << stamp.toStdString() << " is after " << after.toString(Qt::ISODateWithMs).toStdString();
    EXPECT_EQ(lines()[0].mid(23, 1), QStringLiteral(" "));
}

// Plants a file before the log has opened it. The size afterwards covers just the new line, its
// bytes plus the one extra that is counted per line, so the old content must not be included.
TEST_F(LogFileTest, WithoutAppendingTheFirstOpenTruncatesAnExistingFile)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(logPath).path()));
    TestSupport::writeFile(logPath, QByteArrayLiteral("an old line\n"));
    DXLCLLogFile::setAppendsToExistingLogFile(false);
    logInfo(QStringLiteral("fresh"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" fresh")));
    EXPECT_EQ(DXLCLLogFile::size(), static_cast<uint64_t>(QFileInfo(logPath).size()) + 1);
}

TEST_F(LogFileTest, TheFreeHelpersNameAndResetTheSameLog)
{
    EXPECT_EQ(DXLogFilePath(), std::optional<QString>(logPath));
    logInfo(QStringLiteral("one"));
    // Moves the first line's file to the ".0" name, so the reset below has a backup to delete as
    // well.
    DXLCLLogFile::rotate();
    logInfo(QStringLiteral("two"));
    ASSERT_TRUE(QFileInfo::exists(logPath + QStringLiteral(".0")));

    DXLogFileReset();
    EXPECT_FALSE(QFileInfo::exists(logPath));
    EXPECT_FALSE(QFileInfo::exists(logPath + QStringLiteral(".0")));
    EXPECT_EQ(DXLogFilePath(), std::optional<QString>(logPath)) << "the path stays";
    EXPECT_EQ(DXLogFileContent(), QString());
    // The next line opens the file again, appending to a file that no longer exists.
    logInfo(QStringLiteral("three"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" three")));
}

// With all three parts switched off their colons disappear too, and the message follows the
// identifier directly.
TEST_F(LogFileTest, HeaderWithoutFileLineAndFunction)
{
    DXLCLLogFile::setShowsFileNames(false);
    DXLCLLogFile::setShowsLineNumbers(false);
    DXLCLLogFile::setShowsFunctionNames(false);
    logInfo(QStringLiteral("plain"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines()[0].mid(24), linePrefix() + QStringLiteral("- INFO plain"));
}

TEST_F(LogFileTest, LevelLetters)
{
    DXLCLLogFile::setShowsFileNames(false);
    DXLCLLogFile::setShowsLineNumbers(false);
    DXLCLLogFile::setShowsFunctionNames(false);
    const QStringList expected = {QStringLiteral("-"), QStringLiteral("W"), QStringLiteral("E"), QStringLiteral("X"),
                                  QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("T"), QStringLiteral("7"),
                                  QStringLiteral("9")};
    // Levels 0 to 6 have a letter or sign of their own; 7 and 9 are written as their number. The
    // order matches expected, since the lines are compared by position.
    const uint32_t levels[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};
    for (uint32_t level : levels)
        DXLCLLogFile::logWithIdentifierLevelPathLineFunctionMessage("ID", level, "f", 1, "g", QStringLiteral("m"));
    const QStringList written = lines();
    ASSERT_EQ(written.size(), expected.size());
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i].mid(24), linePrefix() + expected[i] + QStringLiteral(" ID m"));
}

TEST_F(LogFileTest, EscapesBackslashesAndLineFeedsAfterTheCut)
{
    logInfo(QStringLiteral("one\ntwo\\three\r"));
    // The limit counts characters before escaping. The first four are a, b, the backslash and the
    // line feed, which escaping then turns into six. Cutting after escaping would lose the line
    // feed. A carriage return, as in the first message, is not escaped.
    DXLCLLogFile::setMaxMessageSize(4);
    logInfo(QStringLiteral("ab\\\ncdef"));
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral(" one\\ntwo\\\\three\r"))) << written[0].toStdString();
    EXPECT_TRUE(written[1].endsWith(QStringLiteral(" ab\\\\\\n"))) << written[1].toStdString();
}

TEST_F(LogFileTest, NoEscapingWritesLineFeedsAsTheyAre)
{
    DXLCLLogFile::setEscapesLineFeeds(false);
    logInfo(QStringLiteral("one\ntwo"));
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(LogFileTest, FirstLineRotatesAnOversizedExistingFile)
{
    DXLCLLogFile::setPath(std::nullopt);
    DXLCLLogFile::setPath(logPath);
    // 70000 bytes exceed the 65536 set in SetUp, so the first line must take the size of the
    // existing file into account, move it whole to the backup and start a new file.
    TestSupport::writeFile(logPath, QByteArray(70000, 'x'));
    logInfo(QStringLiteral("fresh"));
    EXPECT_EQ(QFileInfo(logPath + QStringLiteral(".0")).size(), 70000);
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" fresh")));
}

// A limit of 100 is raised to 4096. Each line takes a little over 1060 bytes, so three fit in a
// file and the fourth rotates; twelve lines rotate several times and still leave only the log and
// one backup.
TEST_F(LogFileTest, RotationKeepsOneBackupAndAccountsSize)
{
    DXLCLLogFile::setMaxSize(100);
    EXPECT_EQ(DXLCLLogFile::maxSize(), 4096u);
    const QString message(1000, u'a');
    for (int i = 0; i < 12; ++i)
        logInfo(message + QString::number(i));
    QDir logs(QFileInfo(logPath).absolutePath());
    EXPECT_EQ(logs.entryList(QDir::Files).size(), 2);
    EXPECT_LE(DXLCLLogFile::size(), 4096u);
    EXPECT_EQ(static_cast<qint64>(DXLCLLogFile::size()), QFileInfo(logPath).size() + lines().size());
    EXPECT_TRUE(DXLogFileContent().contains(message + QStringLiteral("11")));
}

TEST_F(LogFileTest, ALogFilledToExactlyItsMaximumRotatesOnlyAtTheNextLine)
{
    DXLCLLogFile::setMaxSize(4096);
    logInfo(QStringLiteral("a"));
    // A line counts its bytes and one more, so a line of the same call whose
    // message is n characters counts n - 1 more than this one.
    const qint64 firstLine = QFileInfo(logPath).size() + 1;
    // If the first line counts 70, this message has 4096 - 140 + 1 = 3957 characters and its line
    // counts 70 + 3956 = 4026, which together make exactly 4096. The file itself is two bytes
    // shorter, one for each line.
    logInfo(QString(4096 - 2 * firstLine + 1, u'b'));
    EXPECT_EQ(DXLCLLogFile::size(), 4096u);
    EXPECT_EQ(QFileInfo(logPath).size() + 2, 4096);
    EXPECT_FALSE(QFileInfo::exists(logPath + QStringLiteral(".0")));

    // Any further line would pass the limit, so this one moves the full file to the backup and
    // stands alone in the new one.
    logInfo(QStringLiteral("c"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" c")));
    EXPECT_EQ(QFileInfo(logPath + QStringLiteral(".0")).size(), 4096 - 2);
}

// A line that can never fit is neither cut nor dropped: the log rotates first and the line goes
// whole into the empty file, which then exceeds the limit.
TEST_F(LogFileTest, LineLargerThanMaxSizeRotatesAndIsWrittenWhole)
{
    DXLCLLogFile::setMaxSize(4096);
    logInfo(QStringLiteral("small"));
    logInfo(QString(5000, u'b'));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QString(5000, u'b')));
}

// After close() messages are dropped until open() is called. That call starts an empty file even
// though SetUp turned appending on, so "before" is gone as well.
TEST_F(LogFileTest, CloseStopsWritingAndOpenTruncates)
{
    logInfo(QStringLiteral("before"));
    DXLCLLogFile::close();
    logInfo(QStringLiteral("while closed"));
    ASSERT_EQ(lines().size(), 1);
    DXLCLLogFile::open();
    logInfo(QStringLiteral("after"));
    ASSERT_EQ(lines().size(), 1);
    EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" after")));
}

TEST_F(LogFileTest, SetPathDeletesPreviousFileAndBackup)
{
    logInfo(QStringLiteral("one"));
    // Rotating, reopening and logging again leaves both a log and a backup, so the change of path
    // has two files to delete.
    DXLCLLogFile::rotate();
    DXLCLLogFile::open();
    logInfo(QStringLiteral("two"));
    ASSERT_TRUE(QFile::exists(logPath));
    ASSERT_TRUE(QFile::exists(logPath + QStringLiteral(".0")));
    // The dot parts are there to be resolved: "Other/./Deeper/../Other.log" becomes
    // "Other/Other.log", although no folder Deeper exists.
    const QString other = directory.filePath(QStringLiteral("Other/./Deeper/../Other.log"));
    DXLCLLogFile::setPath(other);
    EXPECT_FALSE(QFile::exists(logPath));
    EXPECT_FALSE(QFile::exists(logPath + QStringLiteral(".0")));
    EXPECT_EQ(DXLCLLogFile::path(), directory.filePath(QStringLiteral("Other/Other.log")));
    EXPECT_EQ(DXLCLLogFile::path0(), directory.filePath(QStringLiteral("Other/Other.log.0")));
}

TEST_F(LogFileTest, InvalidPathGoesToSystemLogAndMirrors)
{
    QStringList systemMessages;
    SystemLog::setHandler([&](const QString& message) { systemMessages << message; });
    DXLCLLogFile::setPath(std::nullopt);
    // The handler refers to a local list, so it is removed before that list goes out of scope.
    SystemLog::setHandler({});
    EXPECT_EQ(systemMessages, QStringList{QStringLiteral("error: invalid log file path '(null)'")});
    EXPECT_FALSE(DXLCLLogFile::path());
    // SetUp switched mirroring off; losing the path switches it on, so that messages still appear
    // somewhere.
    EXPECT_TRUE(DXLCLLogFile::mirrorsToStdErr());
    testing::internal::CaptureStderr();
    logInfo(QStringLiteral("mirrored"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(" mirrored\n"), std::string::npos);
}

TEST_F(LogFileTest, ContentAndStatus)
{
    EXPECT_EQ(DXLogFileContent(), QString());
    const DXLogStatus empty = DXLogFileStatus();
    EXPECT_FALSE(empty.hasContent);
    EXPECT_EQ(empty.errorCount, 0u);
    EXPECT_EQ(empty.crashCount, 0u);

    logInfo(QStringLiteral("old"));
    DXLCLLogFile::rotate();
    DXLCLLogFile::open();
    DXLCLLogFile::logWithIdentifier("ERR ", 2, "f", 1, "g", "broken");
    // Logged at level 0, yet its text adds to both counts: ERROR joins the "ERR " line for two
    // errors, and SEGV joins the EXCP line for two crashes.
    logInfo(QStringLiteral("an ERROR with SEGV"));
    DXLCLLogFile::logWithIdentifier("EXCP", 3, "f", 1, "g", "thrown");

    const QString content = DXLogFileContent();
    // The content puts the backup before the current log, so lines stay in the order they were
    // written.
    EXPECT_LT(content.indexOf(QStringLiteral(" old")), content.indexOf(QStringLiteral(" broken")));
    const DXLogStatus status = DXLogFileStatus();
    EXPECT_TRUE(status.hasContent);
    EXPECT_EQ(status.errorCount, 2u);
    EXPECT_EQ(status.crashCount, 2u);
}

TEST_F(LogFileTest, LinesFromManyThreadsNeverInterleave)
{
    // 1600 lines of some 70 bytes are about 112000 bytes, well below 1048576, so no rotation can
    // push lines out while they are being counted.
    DXLCLLogFile::setMaxSize(1 << 20);
    QList<QThread*> threads;
    for (int t = 0; t < 8; ++t) {
        // The thread number is captured by value, because the loop goes on changing t while the
        // threads run.
        threads << QThread::create([t] {
            for (int i = 0; i < 200; ++i)
                DXLCLLogFile::logWithIdentifier("INFO", 0, "f", 1, "g", "thread %d line %d end", t, i);
        });
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        // A QThread must have finished before it is deleted, and the content is complete only
        // after the last one has.
        thread->wait();
        delete thread;
    }
    const QString content = DXLogFileContent();
    const QStringList all = content.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(all.size(), 8 * 200);
    // Matches a whole line from stamp to "end", so a line broken into by another thread fails,
    // while the count above catches lines that were lost.
    const QRegularExpression shape(QStringLiteral("^\\S+ \\S+ \\d+:[0-9a-f]+ - INFO:f:1:g thread \\d line \\d+ end$"));
    for (const QString& line : all)
        ASSERT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
}

// The bundle's name is used if it has one, else its identifier, else the given fallback. When the
// second bundle has neither, the fallback is returned as it is, without a folder or ".log". In the
// case where the first bundle is empty, the second names both folder and file, and the process
// number is added to the file name.
TEST(LogFileDefaults, DefaultPathComponentsFromBundles)
{
    const Bundle named(QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Tarnwick")}}, {});
    const Bundle identified(QVariantMap{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.x.y")}}, {});
    const Bundle empty(QVariantMap{}, {});
    EXPECT_EQ(DXLCLLogFile::nameOrIdentifierFromBundle(&named, std::nullopt), QStringLiteral("Tarnwick"));
    EXPECT_EQ(DXLCLLogFile::nameOrIdentifierFromBundle(&identified, std::nullopt), QStringLiteral("org.x.y"));
    EXPECT_EQ(DXLCLLogFile::nameOrIdentifierFromBundle(&empty, QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_EQ(DXLCLLogFile::defaultPathComponentFromPathBundle(&named, &named, std::nullopt),
              QStringLiteral("Tarnwick/Tarnwick.log"));
    EXPECT_EQ(DXLCLLogFile::defaultPathComponentFromPathBundle(&empty, &identified, std::nullopt),
              Formatter::format("org.x.y/org.x.y.%u.log", ProcessInfo::processIdentifier()));
    EXPECT_EQ(DXLCLLogFile::defaultPathComponentFromPathBundle(&named, &empty, QStringLiteral("c")),
              QStringLiteral("c"));
    EXPECT_EQ(DXLCLLogFile::defaultPathInHomeLibraryLogsOrPath(std::nullopt),
              QDir::homePath() + QStringLiteral("/Library/Logs/Tarnwick/Tarnwick.log"));
}
