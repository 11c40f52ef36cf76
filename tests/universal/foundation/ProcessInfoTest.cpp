#include "ProcessInfo.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>

namespace {

constexpr uint64_t mebibyte = 1024 * 1024;

// The kernel's own summary of the same figure, "VmRSS:   123456 kB".
std::optional<uint64_t> statusResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption)
            .match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toULongLong() * 1024;
}

TEST(ProcessInfo, ResidentMemoryAgreesWithTheKernelStatus)
{
    const uint64_t before = ProcessInfo::residentMemorySize();
    const std::optional<uint64_t> status = statusResidentBytes();
    const uint64_t after = ProcessInfo::residentMemorySize();
    ASSERT_TRUE(status);
    ASSERT_GT(before, 0u);
    // The two readings bracket the status line, give or take what reading it cost.
    EXPECT_GE(*status + 4 * mebibyte, std::min(before, after));
    EXPECT_LE(*status, std::max(before, after) + 4 * mebibyte);
}

TEST(ProcessInfo, ResidentMemoryGrowsWhenPagesAreTouched)
{
    constexpr size_t size = 64 * mebibyte;
    const uint64_t before = ProcessInfo::residentMemorySize();
    const std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
    std::memset(block.get(), 1, size);
    const uint64_t after = ProcessInfo::residentMemorySize();
    // Read the block back so the stores cannot be dropped.
    EXPECT_EQ(std::accumulate(block.get(), block.get() + size, uint64_t {0}), size);
    EXPECT_GE(after, before + 48 * mebibyte);
}

} // namespace
