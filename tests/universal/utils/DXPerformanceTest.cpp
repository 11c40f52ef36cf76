/*
 * Checks a snapshot of time and memory that later reports how far both have moved and whether the
 * change is significant. The clock and the memory figure are passed in as callables, so the tests
 * move them by hand and get exact texts. Only the last test reads the real memory of the process,
 * and it therefore checks a bound and the shape of the text.
 */
#include "DXPerformance.h"

#include "DXMemory.h"
#include "ManualClock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

using std::chrono::milliseconds;

constexpr uint32_t mebibyte = 1024 * 1024;

// A performance snapshot over a clock and a memory figure the test moves.
struct Fixture {
    ManualClock time;
    // Shared with the callable below, so a write through this pointer is what the snapshot reads
    // next. Both sources must be declared before the snapshot, which is built from them.
    std::shared_ptr<uint32_t> memory = std::make_shared<uint32_t>(100 * mebibyte);
    DXPerformance performance {time.clock(), [figure = memory] { return *figure; }};
};

TEST(DXPerformance, TakesTheSnapshotFromItsSources)
{
    Fixture f;
    EXPECT_EQ(f.performance.memoryStart(), 100 * mebibyte);
    EXPECT_EQ(f.performance.description().toStdString(), "[0.0 sec 100.0 Mb (+0.0 b)]");
}

TEST(DXPerformance, DescribesTimeAndMemorySinceTheSnapshot)
{
    // 40 ms rounds down to 0.0 sec. A fall of exactly one mebibyte prints as 1024.0 Kb, because
    // the next unit starts only above 1024.
    const struct {
        int millisecondsLater;
        uint32_t memoryLater;
        const char* expected;
    } cases[] = {
        {1300, 102 * mebibyte, "[1.3 sec 102.0 Mb (+2.0 Mb)]"},
        {40, 99 * mebibyte, "[0.0 sec 99.0 Mb (-1024.0 Kb)]"},
        {60000, 100 * mebibyte + 512, "[60.0 sec 100.0 Mb (+512.0 b)]"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.time.advance(milliseconds(c.millisecondsLater));
        *f.memory = c.memoryLater;
        EXPECT_EQ(f.performance.description().toStdString(), c.expected);
    }
}

TEST(DXPerformance, SignificantWhenSlowOrGrowingByMoreThanAMebibyte)
{
    // Both limits are exclusive: 500 ms and exactly one mebibyte are not significant, 501 ms and
    // one byte more are. Falling memory does not count by itself, nor does it cancel a slow run.
    const struct {
        int millisecondsLater;
        int64_t growth;
        bool significant;
    } cases[] = {
        {0, 0, false},
        {500, 0, false},
        {501, 0, true},
        {501, -50 * int64_t {mebibyte}, true},
        {0, mebibyte, false},
        {0, mebibyte + 1, true},
        {0, -10 * int64_t {mebibyte}, false},
        {499, 2 * mebibyte, true},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.time.advance(milliseconds(c.millisecondsLater));
        *f.memory = static_cast<uint32_t>(100 * mebibyte + c.growth);
        EXPECT_EQ(f.performance.significant(), c.significant) << c.millisecondsLater << " ms, " << c.growth;
    }
}

TEST(DXPerformance, GrowthAcrossThe32BitWrapCounts)
{
    ManualClock time;
    // From 0xFFFFFF00 to 2 MiB is a rise of 2 MiB and 256 bytes modulo 32 bits, although the plain
    // number got smaller.
    auto memory = std::make_shared<uint32_t>(0xFFFFFF00u);
    const DXPerformance performance(time.clock(), [memory] { return *memory; });
    *memory = 2 * mebibyte;
    EXPECT_TRUE(performance.significant());
}

TEST(DXPerformance, ResetTakesANewSnapshot)
{
    Fixture f;
    f.time.advance(milliseconds(900));
    *f.memory = 110 * mebibyte;
    // Makes sure there is something for the reset to clear.
    ASSERT_TRUE(f.performance.significant());
    f.performance.reset();
    EXPECT_EQ(f.performance.memoryStart(), 110 * mebibyte);
    EXPECT_FALSE(f.performance.significant());
    EXPECT_EQ(f.performance.description().toStdString(), "[0.0 sec 110.0 Mb (+0.0 b)]");
}

TEST(DXPerformance, StartReadsTheProcessMemory)
{
    const uint32_t before = DXMemory::memoryInUse();
    const std::shared_ptr<DXPerformance> performance = DXPerformance::start();
    // The process may allocate between the two readings, so a small rise is accepted.
    EXPECT_LE(static_cast<uint32_t>(performance->memoryStart() - before), 4 * mebibyte);
    const QRegularExpression shape(
        QStringLiteral("^\\[\\d+\\.\\d sec \\d+\\.\\d [KMG]?b \\([+-]\\d+\\.\\d [KMG]?b\\)\\]$"));
    EXPECT_TRUE(shape.match(performance->description()).hasMatch()) << performance->description().toStdString();
}

} // namespace
