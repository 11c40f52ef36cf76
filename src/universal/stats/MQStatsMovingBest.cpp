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
constexpr std::size_t kWindowsPerThread = 1 << 20;
constexpr double kNoMean = std::numeric_limits<double>::quiet_NaN();
// 2^8 units in the last place of a double.
constexpr double kToleranceScale = 0x1p-44;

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
    // More than windowSum(start, length) can differ from hi[end] - hi[start]
    // rounded: the rounding of that difference, the low parts and the two
    // roundings of windowSum are each below a unit in the last place of the
    // largest prefix or of the largest low part, and this is many times that.
    double tolerance = 0;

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
    for (double value : values) {
        if (std::isfinite(value))
            largest = std::max(largest, std::fabs(value));
        else
            finite = false;
    }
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
    double largestHi = 0;
    double largestLo = 0;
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
        largestHi = std::max(largestHi, std::fabs(hi));
        largestLo = std::max(largestLo, std::fabs(lo));
    }
    sums.tolerance = largestHi * kToleranceScale + 4 * largestLo + 16 * std::numeric_limits<double>::denorm_min();
    return sums;
}

using Doubles2 = double __attribute__((vector_size(16)));
using Doubles4 = double __attribute__((vector_size(32)));

struct Best {
    double sum = -std::numeric_limits<double>::infinity();
    std::size_t start = 0;
};

// Lengths searched together, sharing each load of a window's start.
constexpr std::size_t kLengthsPerGroup = 12;
// Vectors of window starts in one run: the first pass keeps one largest
// difference per run and length.
constexpr std::size_t kWays = 8;

// Takes the window when its sum beats the best; windows come in start order,
// so of equal sums the earliest stays.
void consider(const PrefixSums& sums, std::size_t start, std::size_t length, Best& best)
{
    const double sum = sums.windowSum(start, length);
    if (sum > best.sum)
        best = {sum, start};
}

template <typename Doubles>
[[gnu::always_inline]] inline void broadcast(Doubles& lanes, double value)
{
    for (std::size_t lane = 0; lane < sizeof(Doubles) / sizeof(double); ++lane)
        lanes[lane] = value;
}

template <typename Doubles>
[[gnu::always_inline]] inline double largestLane(const Doubles& lanes)
{
    double largest = lanes[0];
    for (std::size_t lane = 1; lane < sizeof(Doubles) / sizeof(double); ++lane)
        largest = std::max(largest, lanes[lane]);
    return largest;
}

// Whether some lane of a comparison holds.
template <typename Mask>
[[gnu::always_inline]] inline bool anyLane(const Mask& mask)
{
    auto any = mask[0];
    for (std::size_t lane = 1; lane < sizeof(Mask) / sizeof(mask[0]); ++lane)
        any |= mask[lane];
    return any != 0;
}

// The windows of one length in the kWays vectors from start, taken in order
// into the best by their exact sums (windowSum lane by lane).
template <typename Doubles>
[[gnu::always_inline]] inline void considerExactly(const PrefixSums& sums, std::size_t start, std::size_t length,
                                                   Best& best)
{
    constexpr std::size_t kLanes = sizeof(Doubles) / sizeof(double);
    Doubles exact[kWays];
    Doubles largest;
    broadcast(largest, -std::numeric_limits<double>::infinity());
    for (std::size_t way = 0; way < kWays; ++way) {
        const std::size_t at = start + way * kLanes;
        Doubles a;
        Doubles b;
        Doubles loA;
        Doubles loB;
        std::memcpy(&a, sums.hi.data() + at + length, sizeof a);
        std::memcpy(&b, sums.hi.data() + at, sizeof b);
        std::memcpy(&loA, sums.lo.data() + at + length, sizeof loA);
        std::memcpy(&loB, sums.lo.data() + at, sizeof loB);
        const Doubles s = a - b;
        const Doubles bb = s - a;
        const Doubles e = (a - (s - bb)) + (-b - bb);
        exact[way] = s + (e + (loA - loB));
        largest = exact[way] > largest ? exact[way] : largest;
    }
    double top = largest[0];
    for (std::size_t lane = 1; lane < kLanes; ++lane)
        top = std::max(top, largest[lane]);
    if (!(top > best.sum))
        return;
    // The first window of the largest sum; equal sums compare equal whatever the sign of a zero.
    Doubles tops;
    broadcast(tops, top);
    std::size_t way = 0;
    while (!anyLane(exact[way] == tops))
        ++way;
    std::size_t lane = 0;
    while (!(exact[way][lane] == top))
        ++lane;
    best = {exact[way][lane], start + way * kLanes + lane};
}

// The first window of the largest sum for each of the kLengthsPerGroup lengths
// from first on, over the runs of kWays vectors of starts that all of them
// have windows at; answers where it stopped. A window's sum differs from the
// plain difference of its two high parts by less than the row's tolerance, so
// a first pass takes only those differences, keeping the largest of each run
// and of each length; the best window lies in a run whose largest comes within
// twice the tolerance of the length's, and a second pass takes the exact sums
// of those runs only, in order. The lengths of a group share the loads of the
// window starts, and their window ends overlap, so the first pass reads the row
// once, from the first-level cache.
template <typename Doubles>
[[gnu::always_inline]] inline std::size_t searchGroup(const PrefixSums& sums, std::size_t first, Best* found)
{
    constexpr std::size_t kLanes = sizeof(Doubles) / sizeof(double);
    constexpr std::size_t kChunk = kWays * kLanes;

    const double* hi = sums.hi.data();
    const std::size_t runs = (sums.hi.size() - (first + kLengthsPerGroup - 1)) / kChunk;
    // Run by run, the largest difference of each length.
    std::vector<double> runLargest(runs * kLengthsPerGroup);
    double lengthLargest[kLengthsPerGroup];
    for (double& largest : lengthLargest)
        largest = -std::numeric_limits<double>::infinity();

    for (std::size_t run = 0; run < runs; ++run) {
        const double* starts = hi + run * kChunk;
        const double* ends = starts + first;
        Doubles largest[kLengthsPerGroup];
        Doubles from;
        std::memcpy(&from, starts, sizeof from);
#pragma GCC unroll 16
        for (std::size_t j = 0; j < kLengthsPerGroup; ++j) {
            std::memcpy(&largest[j], ends + j, sizeof(Doubles));
            largest[j] -= from;
        }
#pragma GCC unroll 16
        for (std::size_t way = 1; way < kWays; ++way) {
            std::memcpy(&from, starts + way * kLanes, sizeof from);
#pragma GCC unroll 16
            for (std::size_t j = 0; j < kLengthsPerGroup; ++j) {
                Doubles end;
                std::memcpy(&end, ends + way * kLanes + j, sizeof end);
                const Doubles difference = end - from;
                largest[j] = difference > largest[j] ? difference : largest[j];
            }
        }
#pragma GCC unroll 16
        for (std::size_t j = 0; j < kLengthsPerGroup; ++j) {
            const double top = largestLane(largest[j]);
            runLargest[run * kLengthsPerGroup + j] = top;
            lengthLargest[j] = std::max(lengthLargest[j], top);
        }
    }
    for (std::size_t j = 0; j < kLengthsPerGroup; ++j) {
        const double threshold = lengthLargest[j] - 2 * sums.tolerance;
        for (std::size_t run = 0; run < runs; ++run) {
            if (runLargest[run * kLengthsPerGroup + j] > threshold)
                considerExactly<Doubles>(sums, run * kChunk, first + j, found[j]);
        }
    }
    return runs * kChunk;
}

// The first window of the largest sum for each of count lengths from first
// on, over rows of finite values only: whole groups by searchGroup, the
// windows it leaves one by one.
template <typename Doubles>
[[gnu::always_inline]] inline void largestFiniteWindows(const PrefixSums& sums, std::size_t first, std::size_t count,
                                                        Best* found)
{
    for (std::size_t j = 0; j < count; ++j)
        found[j] = Best{};
    const std::size_t start = count == kLengthsPerGroup ? searchGroup<Doubles>(sums, first, found) : 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t windows = sums.hi.size() - (first + j);
        for (std::size_t at = start; at < windows; ++at)
            consider(sums, at, first + j, found[j]);
    }
}

void largestFiniteWindowsNarrow(const PrefixSums& sums, std::size_t first, std::size_t count, Best* found)
{
    largestFiniteWindows<Doubles2>(sums, first, count, found);
}

#if defined(__x86_64__)
// The same four lanes wide, for processors with AVX2.
__attribute__((target("avx2"))) void largestFiniteWindowsWide(const PrefixSums& sums, std::size_t first,
                                                              std::size_t count, Best* found)
{
    largestFiniteWindows<Doubles4>(sums, first, count, found);
}
#endif

using Search = void (*)(const PrefixSums&, std::size_t, std::size_t, Best*);

// The widest search this processor runs.
Search finiteSearch()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return largestFiniteWindowsWide;
#endif
    return largestFiniteWindowsNarrow;
}

// The same over any row: a window without a mean never beats one with.
void largestWindows(const PrefixSums& sums, std::size_t first, std::size_t count, Best* found)
{
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t length = first + j;
        const std::size_t windows = sums.hi.size() - length;
        Best best{sums.windowSum(0, length), 0};
        for (std::size_t start = 1; start < windows; ++start) {
            const double sum = sums.windowSum(start, length);
            if (sum > best.sum || (std::isnan(best.sum) && !std::isnan(sum)))
                best = {sum, start};
        }
        found[j] = best;
    }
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
    const Search search = sums.allFinite() ? finiteSearch() : largestWindows;
    // Groups of short lengths have the most windows: taken first, the groups
    // shrink as the threads run out of them.
    const std::size_t groups = (n + kLengthsPerGroup - 1) / kLengthsPerGroup;
    shareOut(groups, threadsFor(n, threads), [n, &search, &sums, &record](std::size_t group) {
        const std::size_t first = group * kLengthsPerGroup + 1;
        const std::size_t count = std::min(kLengthsPerGroup, n + 1 - first);
        Best found[kLengthsPerGroup];
        search(sums, first, count, found);
        for (std::size_t j = 0; j < count; ++j)
            record(first + j, found[j]);
    });
    return result;
}
