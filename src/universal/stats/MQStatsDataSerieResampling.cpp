// Resampling a series onto buckets of a fixed x width, and the best window of
// every length over those buckets.
#include "MQStatsDataSerie.h"

#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"
#include "MQStatsMovingBest.h"

#include "DXLCLLogFile.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kLastBucket = MQStatsDataSerie::kMaxBuckets - 1;

// floor(offset / unit), capped at the last bucket, where an offset that is not
// a number lands too. Offsets below zero (a series out of x order) go to the
// first bucket.
std::size_t bucketOf(double offset, double unit)
{
    const double position = offset / unit;
    if (std::isnan(position) || position >= static_cast<double>(kLastBucket))
        return kLastBucket;
    if (position < 0)
        return 0;
    return static_cast<std::size_t>(position);
}

// The part of [from, to) inside the last bucket: past it there are no more
// buckets, so a step that reaches beyond covers the last one at most fully.
double insideLastBucket(double from, double to, double unit)
{
    const double begin = static_cast<double>(kLastBucket) * unit;
    const double part = std::min(to, begin + unit) - std::max(from, begin);
    return part < 0 ? 0 : part;
}

// A width of zero, below zero or not finite would put every point into one
// bucket or none.
bool usableWidth(double unit)
{
    if (std::isfinite(unit) && unit > 0)
        return true;
    DXLogError("Bucket width %f is not a positive number", unit);
    return false;
}

// How many buckets of the width a span of x covers, at most kMaxBuckets.
std::size_t bucketCount(double span, double unit)
{
    const double buckets = std::floor(span / unit + 1);
    if (!(buckets < static_cast<double>(MQStatsDataSerie::kMaxBuckets)))
        return MQStatsDataSerie::kMaxBuckets;
    return buckets < 1 ? 1 : static_cast<std::size_t>(buckets);
}

// The receiver sorted by x and filled into its buckets; nothing below two
// points or for a width that is not usable. Its x are known to be finite.
std::optional<std::vector<double>> filledBuckets(MQStatsDataSerie& serie, double unit, int32_t fillMethod)
{
    if (serie.count() < 2 || !usableWidth(unit))
        return std::nullopt;
    serie.sortByX();
    const double span = serie.dataPointAtIndex(serie.count() - 1)->x_data() - serie.dataPointAtIndex(0)->x_data();
    std::vector<double> buckets(bucketCount(span, unit), 0.0);
    serie.fill(buckets, unit, fillMethod);
    return buckets;
}

MQStatsMovingBest::Selection selectionFor(int32_t select)
{
    switch (select) {
    case MQStatsDataSerie::kSelectMax: return MQStatsMovingBest::Selection::Largest;
    case MQStatsDataSerie::kSelectMin: return MQStatsMovingBest::Selection::Smallest;
    default: return MQStatsMovingBest::Selection::First;
    }
}

}

bool MQStatsDataSerie::resamplableX() const
{
    const std::vector<double>& xs = coordinates()->x;
    const auto infinite = std::find_if(xs.cbegin(), xs.cend(), [](double x) { return !std::isfinite(x); });
    if (infinite == xs.cend())
        return true;
    DXLogError("Resampling refused: x %f of point %d is not finite", *infinite,
               static_cast<long long>(infinite - xs.cbegin()));
    return false;
}

void MQStatsDataSerie::fill(std::span<double> into, double unit, int32_t fillMethod) const
{
    if (m_dataPoints.isEmpty() || !usableWidth(unit) || !resamplableX())
        return;
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& xs = values->x;
    const std::vector<double>& ys = values->y;
    const std::size_t n = into.size();
    const auto add = [into, n](std::size_t bucket, double value) {
        if (bucket < n)
            into[bucket] += value;
    };
    const double x0 = xs.front();
    // The covered part of the bucket the last interval ended in.
    double covered = 0;
    // An interval that ends past the buffer leaves the next one starting
    // outside it.
    bool overrun = false;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        const double y = ys[i];
        const double from = xs[i] - x0;
        const double to = xs[i + 1] - x0;
        const std::size_t first = bucketOf(from, unit);
        const std::size_t last = bucketOf(to, unit);
        if (first == last) {
            const double part = first == kLastBucket ? insideLastBucket(from, to, unit) : to - from;
            add(first, y * part / unit);
            covered += part;
        } else if (first < last) {
            add(first, y * (static_cast<double>(first + 1) * unit - from) / unit);
            if (fillMethod != 0) {
                for (std::size_t between = first + 1; between < std::min(last, n); ++between)
                    into[between] += y;
            }
            const double begin = static_cast<double>(last) * unit;
            covered = last == kLastBucket ? insideLastBucket(begin, to, unit) : to - begin;
            add(last, y * covered / unit);
        }
        overrun = overrun || last >= n;
    }
    const std::size_t own = bucketOf(xs.back() - x0, unit);
    add(own, ys.back() * (unit - covered) / unit);
    if (overrun || own >= n)
        DXLogError("Inconsistent x");
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::filledSerieForUnit(double unit, int32_t fillMethod)
{
    if (!resamplableX())
        return nullptr;
    const std::optional<std::vector<double>> buckets = filledBuckets(*this, unit, fillMethod);
    if (!buckets)
        return nullptr;
    const double x0 = m_dataPoints.first()->x_data();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(static_cast<qsizetype>(buckets->size()));
    for (std::size_t k = 0; k < buckets->size(); ++k)
        result->addDataPointWithX(x0 + static_cast<double>(k) * unit, (*buckets)[k]);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::summedSerieByUnit(double unit, int32_t)
{
    if (count() < 2 || !usableWidth(unit) || !resamplableX())
        return nullptr;
    sortByX();
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& xs = values->x;
    const double x0 = xs.front();
    std::vector<double> sums(bucketCount(xs.back() - x0, unit), 0.0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const std::size_t bucket = bucketOf(xs[i] - x0, unit);
        if (bucket < sums.size())
            sums[bucket] += values->y[i];
    }
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(static_cast<qsizetype>(sums.size()));
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const double x = x0 + static_cast<double>(k) * unit;
        if (sums[k] != 0)
            result->addDataPointWithX(x, sums[k]);
        else
            result->addDataPointNoValueWithX(x);
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingBestByUnitOf(double unit, int32_t fillMethod,
                                                                       int32_t select)
{
    if (!resamplableX())
        return nullptr;
    const std::optional<std::vector<double>> buckets = filledBuckets(*this, unit, fillMethod);
    if (!buckets)
        return nullptr;
    const MQStatsMovingBest::Windows best = MQStatsMovingBest::bestWindows(*buckets, selectionFor(select));
    const double x0 = m_dataPoints.first()->x_data();
    const double firstLength = std::floor(x0 / unit);
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(static_cast<qsizetype>(buckets->size()));
    for (std::size_t length = 1; length <= buckets->size(); ++length) {
        const double x = (static_cast<double>(length - 1) + firstLength) * unit;
        const double start = x0 + static_cast<double>(best.starts[length - 1]) * unit;
        result->addDataPointWithX(x, best.means[length - 1], start);
    }
    return result;
}
