#include "MQStatsMovingBest.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace {

// Values this large could overflow a prefix sum; they are scaled down by an
// exact power of two first.
constexpr double kLargeValue = 0x1p985;
constexpr double kDownScale = 0x1p-64;
constexpr double kUpScale = 0x1p64;
// Below this many windows one thread is quicker than starting others.
constexpr std::size_t kWindowsPerThread = 1 << 16;
constexpr double kNoMean = std::numeric_limits<double>::quiet_NaN();

// s + e == a + b exactly, whatever the magnitudes.
void twoSum(double a, double b, double& s, double& e)
{
    s = a + b;
    const double bb = s - a;
    e = (a - (s - bb)) + (b - bb);
}

// The running sums of a row, as value and rounding error: hi[k] + lo[k] is the
// sum of the first k values. Rows with values that are not finite also count,
// per prefix, the values that are not a number, +inf and -inf; their sums
// leave those values out.
struct PrefixSums {
    std::vector<double> hi;
    std::vector<double> lo;
    std::vector<int32_t> notANumber;
    std::vector<int32_t> up;
    std::vector<int32_t> down;
    // A window's mean is its sum / L * factor.
    double factor = 1;
    // No value below zero, or none above: the prefix sums only grow in size.
    bool oneSign = true;

    bool allFinite() const { return notANumber.empty(); }

    // The sum of the values [start, start + length) rounded once, or its
    // infinity or NaN.
    double windowSum(std::size_t start, std::size_t length) const
    {
        const std::size_t end = start + length;
        if (!allFinite()) {
            const bool upward = up[end] > up[start];
            const bool downward = down[end] > down[start];
            if (notANumber[end] > notANumber[start] || (upward && downward))
                return kNoMean;
            if (upward)
                return std::numeric_limits<double>::infinity();
            if (downward)
                return -std::numeric_limits<double>::infinity();
        }
        double s;
        double e;
        twoSum(hi[end], -hi[start], s, e);
        return s + (e + (lo[end] - lo[start]));
    }
};

PrefixSums prefixSumsOf(std::span<const double> values, double sign)
{
    PrefixSums sums;
    double largest = 0;
    bool finite = true;
    bool negative = false;
    bool positive = false;
    for (double value : values) {
        if (std::isfinite(value))
            largest = std::max(largest, std::fabs(value));
        else
            finite = false;
        negative = negative || value < 0;
        positive = positive || value > 0;
    }
    sums.oneSign = !(negative && positive);
    const double scale = largest > kLargeValue ? kDownScale : 1;
    sums.factor = sign * (largest > kLargeValue ? kUpScale : 1);

    const std::size_t n = values.size();
    sums.hi.assign(n + 1, 0);
    sums.lo.assign(n + 1, 0);
    if (!finite) {
        sums.notANumber.assign(n + 1, 0);
        sums.up.assign(n + 1, 0);
        sums.down.assign(n + 1, 0);
    }
    double hi = 0;
    double lo = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double value = sign * values[k];
        if (!finite) {
            sums.notANumber[k + 1] = sums.notANumber[k] + (std::isnan(value) ? 1 : 0);
            sums.up[k + 1] = sums.up[k] + (value == std::numeric_limits<double>::infinity() ? 1 : 0);
            sums.down[k + 1] = sums.down[k] + (value == -std::numeric_limits<double>::infinity() ? 1 : 0);
        }
        if (std::isfinite(value)) {
            double s;
            double e;
            twoSum(hi, value * scale, s, e);
            // Renormalise, so that lo stays below half a unit of hi.
            const double carried = lo + e;
            hi = s + carried;
            lo = carried - (hi - s);
        }
        sums.hi[k + 1] = hi;
        sums.lo[k + 1] = lo;
    }
    return sums;
}

using Doubles2 = double __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

struct Best {
    double sum;
    std::size_t start;
};

// The first window of the largest sum, over rows of finite values only. The
// windows are taken in two vectors of kLanes at a time, each lane keeping its
// own first best; the lanes are merged at the end.
template <typename Doubles, bool kOneSign>
[[gnu::always_inline]] inline Best largestFiniteWindow(const PrefixSums& sums, std::size_t length)
{
    using Indexes = decltype(Doubles{} > Doubles{});
    constexpr std::size_t kLanes = sizeof(Doubles) / sizeof(double);
    constexpr std::size_t kWays = 2;

    const std::size_t windows = sums.hi.size() - length;
    const double* hiStart = sums.hi.data();
    const double* loStart = sums.lo.data();
    const double* hiEnd = hiStart + length;
    const double* loEnd = loStart + length;

    const double lowest = -std::numeric_limits<double>::infinity();
    Doubles best[kWays];
    Indexes bestAt[kWays];
    Indexes at[kWays];
    Indexes step;
    for (std::size_t way = 0; way < kWays; ++way) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            best[way][lane] = lowest;
            at[way][lane] = static_cast<int64_t>(way * kLanes + lane);
            step[lane] = kWays * kLanes;
        }
        bestAt[way] = at[way];
    }

    std::size_t start = 0;
    for (; start + kWays * kLanes <= windows; start += kWays * kLanes) {
        for (std::size_t way = 0; way < kWays; ++way) {
            const std::size_t offset = start + way * kLanes;
            Doubles a;
            Doubles b;
            Doubles loA;
            Doubles loB;
            std::memcpy(&a, hiEnd + offset, sizeof a);
            std::memcpy(&b, hiStart + offset, sizeof b);
            std::memcpy(&loA, loEnd + offset, sizeof loA);
            std::memcpy(&loB, loStart + offset, sizeof loB);
            // twoSum(a, -b) and the low parts, lane by lane. When every
            // value has the same sign |a| >= |b|, and the error of the
            // difference takes three operations instead of six.
            const Doubles s = a - b;
            Doubles e;
            if constexpr (kOneSign) {
                e = (a - s) - b;
            } else {
                const Doubles bb = s - a;
                e = (a - (s - bb)) + (-b - bb);
            }
            const Doubles sum = s + (e + (loA - loB));
            const Indexes better = sum > best[way];
            best[way] = better ? sum : best[way];
            bestAt[way] = better ? at[way] : bestAt[way];
            at[way] += step;
        }
    }

    Best found{lowest, 0};
    bool any = false;
    for (std::size_t way = 0; way < kWays && start > 0; ++way) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            const double sum = best[way][lane];
            const auto position = static_cast<std::size_t>(bestAt[way][lane]);
            if (!any || sum > found.sum || (sum == found.sum && position < found.start))
                found = {sum, position};
            any = true;
        }
    }
    for (; start < windows; ++start) {
        const double sum = sums.windowSum(start, length);
        if (!any || sum > found.sum)
            found = {sum, start};
        any = true;
    }
    return found;
}

template <bool kOneSign>
Best largestFiniteWindowNarrow(const PrefixSums& sums, std::size_t length)
{
    return largestFiniteWindow<Doubles2, kOneSign>(sums, length);
}

#if defined(__x86_64__)
// The same four lanes wide, for processors with AVX2.
template <bool kOneSign>
__attribute__((target("avx2"))) Best largestFiniteWindowWide(const PrefixSums& sums, std::size_t length)
{
    return largestFiniteWindow<Doubles4, kOneSign>(sums, length);
}
#endif

using Search = Best (*)(const PrefixSums&, std::size_t);

// The widest search this processor runs.
template <bool kOneSign>
Search finiteSearch()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return largestFiniteWindowWide<kOneSign>;
#endif
    return largestFiniteWindowNarrow<kOneSign>;
}

// The same over any row: a window without a mean never beats one with.
Best largestWindow(const PrefixSums& sums, std::size_t length)
{
    const std::size_t windows = sums.hi.size() - length;
    Best found{sums.windowSum(0, length), 0};
    for (std::size_t start = 1; start < windows; ++start) {
        const double sum = sums.windowSum(start, length);
        if (sum > found.sum || (std::isnan(found.sum) && !std::isnan(sum)))
            found = {sum, start};
    }
    return found;
}

// Runs work(item) for items 0 to count - 1 on up to threads threads, the
// calling one included, each taking the next item as it becomes free.
template <typename Work>
void shareOut(std::size_t count, unsigned threads, const Work& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&next, count, &work] {
        for (std::size_t item = next.fetch_add(1, std::memory_order_relaxed); item < count;
             item = next.fetch_add(1, std::memory_order_relaxed))
            work(item);
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones running share the rest.
            break;
        }
    }
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

unsigned threadsFor(std::size_t n, unsigned requested)
{
    const std::size_t windows = n * (n + 1) / 2;
    if (windows < kWindowsPerThread)
        return 1;
    const unsigned cores = requested ? requested : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(cores, windows / kWindowsPerThread + 1));
}

}

MQStatsMovingBest::Windows MQStatsMovingBest::bestWindows(std::span<const double> values, Selection selection,
                                                          unsigned threads)
{
    const std::size_t n = values.size();
    Windows result{std::vector<double>(n), std::vector<int64_t>(n, 0)};
    if (n == 0)
        return result;
    // The smallest mean is the largest of the negated values.
    const PrefixSums sums = prefixSumsOf(values, selection == Selection::Smallest ? -1 : 1);
    const auto record = [&sums, &result](std::size_t length, const Best& best) {
        result.means[length - 1] = best.sum / static_cast<double>(length) * sums.factor;
        result.starts[length - 1] = static_cast<int64_t>(best.start);
    };

    if (selection == Selection::First) {
        for (std::size_t length = 1; length <= n; ++length)
            record(length, {sums.windowSum(0, length), 0});
        return result;
    }
    const Search search = !sums.allFinite() ? largestWindow : sums.oneSign ? finiteSearch<true>() : finiteSearch<false>();
    // Length L has n - L + 1 windows: pairing L with n + 1 - L makes every
    // item the same amount of work.
    shareOut((n + 1) / 2, threadsFor(n, threads), [n, &search, &sums, &record](std::size_t item) {
        const std::size_t shortLength = item + 1;
        const std::size_t longLength = n - item;
        record(shortLength, search(sums, shortLength));
        if (longLength != shortLength)
            record(longLength, search(sums, longLength));
    });
    return result;
}
