#include "DXMemory.h"

#include "ProcessInfo.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint32_t mebibyte = 1024 * 1024;

TEST(DXMemory, FormatsValuesOnTheByteScale)
{
    const struct {
        uint32_t bytes;
        const char* expected;
    } cases[] = {
        {0, "0.0 b"},
        {1024, "1024.0 b"},
        {1025, "1.0 Kb"},
        {1536, "1.5 Kb"},
        {1024 * 1024, "1024.0 Kb"},
        {1024 * 1024 + 1, "1.0 Mb"},
        {5 * mebibyte / 2, "2.5 Mb"},
        {3u * 1024 * mebibyte, "3.0 Gb"},
        {0xFFFFFFFFu, "4.0 Gb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DXMemory::formatMemoryValue(c.bytes).toStdString(), c.expected) << c.bytes;
}

TEST(DXMemory, FormatsTheChangeAsASigned32BitDifference)
{
    const struct {
        uint32_t current;
        uint32_t start;
        const char* expected;
    } cases[] = {
        {2048, 2048, "2.0 Kb (+0.0 b)"},
        {3 * mebibyte, mebibyte, "3.0 Mb (+2.0 Mb)"},
        {mebibyte, 3 * mebibyte, "1024.0 Kb (-2.0 Mb)"},
        // Across the 32-bit wrap, a small rise stays a small rise...
        {512, 0xFFFFFE00u, "512.0 b (+1024.0 b)"},
        // ...and a small fall stays a small fall.
        {0xFFFFFE00u, 512, "4.0 Gb (-1024.0 b)"},
        {0x80000000u, 0, "2.0 Gb (-2.0 Gb)"},
        {0x7FFFFFFFu, 0, "2.0 Gb (+2.0 Gb)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DXMemory::formatMemoryChange(c.current, c.start).toStdString(), c.expected)
            << c.current << " since " << c.start;
}

TEST(DXMemory, MemoryInUseIsTheLow32BitsOfTheResidentSize)
{
    const auto before = static_cast<uint32_t>(ProcessInfo::residentMemorySize());
    const uint32_t inUse = DXMemory::memoryInUse();
    const auto after = static_cast<uint32_t>(ProcessInfo::residentMemorySize());
    EXPECT_GT(inUse, 0u);
    EXPECT_LE(static_cast<uint32_t>(inUse - before), static_cast<uint32_t>(after - before) + 4 * mebibyte);
}

TEST(DXMemory, ChangeSinceWrapsModulo32Bits)
{
    // A start above the current value wraps round to a huge change rather than going negative.
    const uint32_t halfway = DXMemory::memoryInUse() + 0x80000000u;
    const uint32_t change = DXMemory::memoryChangeSince(halfway);
    EXPECT_GE(change, 0x80000000u - 4 * mebibyte);
    EXPECT_LE(change, 0x80000000u + 4 * mebibyte);
}

TEST(DXMemory, ChangeSinceTheCurrentValueIsASmallRise)
{
    // Reading the figure allocates, and the sanitizers' quarantine keeps freed
    // pages resident, so the live change is small rather than exactly nothing
    // (the exact "+0.0 b" is in the table above).
    const QString text = DXMemory::formatMemoryInUseChangeSince(DXMemory::memoryInUse());
    const QRegularExpression smallRise(QStringLiteral("^\\d+\\.\\d [KMG]?b \\(\\+\\d+\\.\\d K?b\\)$"));
    EXPECT_TRUE(smallRise.match(text).hasMatch()) << text.toStdString();
}

} // namespace
