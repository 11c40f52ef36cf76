/*
 * Checks the named stopwatches of AppTimer, in seconds. All tests but the last hand it a
 * ManualClock and move time with advance(), so the expected readings follow from the milliseconds
 * added; start() sets a name's zero point and elapsed() measures from it without changing it.
 */
#include "AppTimer.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

TEST(AppTimer, StartsWithInitAndNoRecords)
{
    ManualClock time;
    const AppTimer timer(time.clock());
    EXPECT_EQ(timer.timerData().keys(), QList<QString>{QStringLiteral("init")});
    EXPECT_TRUE(timer.timerRecord().isEmpty());
    time.advance(milliseconds(1500));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("init")), 1.5);
}

TEST(AppTimer, MeasuresNamedStopwatchesSeparately)
{
    ManualClock time;
    AppTimer timer(time.clock());
    timer.start(QStringLiteral("scan"));
    time.advance(milliseconds(250));
    timer.start(QStringLiteral("sort"));
    time.advance(milliseconds(500));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("scan")), 0.75);
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("sort")), 0.5);
    // Starting a running name again drops the 0.75 seconds it had.
    timer.start(QStringLiteral("scan"));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("scan")), 0.0);
}

// The two calls treat an unknown name differently: elapsed() answers -1, while record() stores the
// time since the timer was made, here 2000 + 125 ms = 2.125.
TEST(AppTimer, UnknownNameIsMinusOneAndRecordsTheTimeSinceCreation)
{
    ManualClock time;
    AppTimer timer(time.clock());
    time.advance(milliseconds(2000));
    timer.start(QStringLiteral("other"));
    time.advance(milliseconds(125));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("never")), -1);
    timer.record(QStringLiteral("never"));
    timer.record(QStringLiteral("other"));
    EXPECT_DOUBLE_EQ(timer.timerRecord().value(QStringLiteral("never")), 2.125);
    EXPECT_DOUBLE_EQ(timer.timerRecord().value(QStringLiteral("other")), 0.125);
    // Recording does not start the name.
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("never")), -1);
}

TEST(AppTimer, ElapsedAndResetRestartsTheName)
{
    ManualClock time;
    AppTimer timer(time.clock());
    timer.start(QStringLiteral("lap"));
    time.advance(milliseconds(300));
    // The answer is the 300 ms before the reset; the next reading counts only the 100 ms after it.
    EXPECT_DOUBLE_EQ(timer.elapsedAndReset(QStringLiteral("lap")), 0.3);
    time.advance(milliseconds(100));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("lap")), 0.1);
    // An unknown name answers -1 and is started from then on.
    EXPECT_DOUBLE_EQ(timer.elapsedAndReset(QStringLiteral("fresh")), -1);
    time.advance(milliseconds(200));
    EXPECT_DOUBLE_EQ(timer.elapsed(QStringLiteral("fresh")), 0.2);
}

// Real time can't be foreseen, so only the order of two readings is checked.
TEST(AppTimer, TheSystemClockNeverRunsBackwards)
{
    AppTimer timer;
    timer.start(QStringLiteral("now"));
    const double first = timer.elapsed(QStringLiteral("now"));
    EXPECT_GE(first, 0.0);
    EXPECT_GE(timer.elapsed(QStringLiteral("now")), first);
}

} // namespace
