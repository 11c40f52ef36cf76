// Summary statistics, moving windows, counts, bands, cumulative series and the
// regression of MQStatsDataSerie.
//
// Every total is kept with MQStatsCompensatedSum, and spreads are taken about
// the mean in a second pass: time stamps (~7e8 s) and altitudes in millimetres
// carry a large common part, and the textbook one-pass forms
// (n·Σy² − (Σy)², n·Σx² − (Σx)²) cancel away every digit of such data.

#include "MQStatsDataSerie.h"

#include "MQStatsCompensatedSum.h"
#include "MQStatsLinearFunction.h"

#include "DXLCLLogFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A histogram of more bins than this is not drawn by anyone; the request is a
// mistake and would only exhaust memory.
constexpr uint64_t kMaxHistogramBins = uint64_t{1} << 20;
constexpr double kSmallestUnit = 1e-8;

// Squares and sums of the values of a series stay normal doubles while the
// magnitudes keep within 2^±kPlainExponent; beyond, they are worked out on
// the values times a power of two, which is exact and changes no digit.
constexpr int kPlainExponent = 450;

// The power of two that brings the largest finite magnitude near 1 when it is
// outside the plain range, else 1 so that ordinary data keeps every bit. Kept
// within the normal doubles, so that multiplying by it is exact.
double scaleFor(const std::vector<double>& values)
{
    double largest = 0;
    for (double value : values) {
        if (std::isfinite(value))
            largest = std::fmax(largest, std::fabs(value));
    }
    if (largest == 0)
        return 1;
    const int exponent = std::ilogb(largest);
    if (std::abs(exponent) < kPlainExponent)
        return 1;
    return std::ldexp(1.0, std::clamp(-exponent, -1022, 1000));
}

// Taken as offsets from the first value (when it is finite), so that equal
// values give exactly their value and a large common part costs no digits.
// The values are taken times the scale, which the mean is divided by again.
double meanOf(const std::vector<double>& values, double scale)
{
    const double origin = std::isfinite(values.front()) ? values.front() * scale : 0;
    MQStatsCompensatedSum offsets;
    for (double value : values)
        offsets.add(value * scale - origin);
    return (origin + offsets.value() / static_cast<double>(values.size())) / scale;
}

// Σ(a − meanA)(b − meanB) with each side times its scale, less the part that
// the rounding of the means left in the deviations (the corrected two-pass
// form).
double centredProductSum(const std::vector<double>& a, double meanA, double scaleA, const std::vector<double>& b,
                         double meanB, double scaleB)
{
    const double originA = meanA * scaleA;
    const double originB = meanB * scaleB;
    MQStatsCompensatedSum products;
    MQStatsCompensatedSum deviationsA;
    MQStatsCompensatedSum deviationsB;
    for (size_t i = 0; i < a.size(); ++i) {
        const double da = a[i] * scaleA - originA;
        const double db = b[i] * scaleB - originB;
        products.add(da * db);
        deviationsA.add(da);
        deviationsB.add(db);
    }
    return products.value() - deviationsA.value() * deviationsB.value() / static_cast<double>(a.size());
}

}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::sum() const
{
    return sumAndDivideByCount(false);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::average() const
{
    return sumAndDivideByCount(true);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::sumAndDivideByCount(bool divide) const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    if (m_dataPoints.isEmpty())
        return result;
    const std::shared_ptr<const Values> values = coordinates();
    MQStatsCompensatedSum total;
    for (double y : values->y)
        total.add(y);
    const double sum = total.value();
    result->addDataPointWithX(values->x.front(), divide ? sum / static_cast<double>(count()) : sum);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::standardDeviation() const
{
    if (count() < 2)
        return nullptr;
    const std::shared_ptr<const Values> coordinates = this->coordinates();
    const std::vector<double>& values = coordinates->y;
    const double scale = scaleFor(values);
    const double mean = meanOf(values, scale);
    // Rounding can leave the corrected sum a hair below zero for equal values.
    double squares = centredProductSum(values, mean, scale, values, mean, scale);
    if (squares < 0)
        squares = 0;
    const double x = coordinates->x.front();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->addDataPointWithX(x, mean);
    result->addDataPointWithX(x, std::sqrt(squares / static_cast<double>(values.size() - 1)) / scale);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::normalizedSerie(double mean, double std) const
{
    const std::shared_ptr<const Values> values = coordinates();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(count());
    for (std::size_t i = 0; i < values->x.size(); ++i)
        result->addDataPointWithX(values->x[i], (values->y[i] - mean) / std);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::areaForMaxDx(double maxDx) const
{
    if (count() < 3)
        return nullptr;
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& xs = values->x;
    const std::vector<double>& ys = values->y;
    MQStatsCompensatedSum area;
    MQStatsCompensatedSum total;
    double peak = 0;
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        double dx = xs[i + 1] - xs[i];
        if (maxDx > 0)
            dx = std::min(maxDx, dx);
        area.add(ys[i] * dx);
        total.add(dx);
        peak = std::fmax(peak, ys[i]);
    }
    const double x = xs.front();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->addDataPointWithX(x, area.value());
    result->addDataPointWithX(x, total.value());
    result->addDataPointWithX(x, peak);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::quantiles(uint64_t count) const
{
    // A value that is not a number has no rank among the others.
    auto sorted = std::make_shared<MQStatsDataSerie>(*this);
    sorted->m_dataPoints.removeIf([](const MQStatsDataPoint* point) { return std::isnan(point->y_data()); });
    sorted->changedList();
    sorted->sortByValue();
    const qsizetype n = sorted->count();
    if (n == 0 || static_cast<uint64_t>(n) < count)
        return sorted;
    // No quantile asked for still gives the minimum and the maximum.
    const uint64_t parts = std::max<uint64_t>(count, 1);
    const double step = static_cast<double>(n) / static_cast<double>(parts);
    QList<MQStatsDataPoint*> picked;
    picked.reserve(static_cast<qsizetype>(parts) + 1);
    picked.append(sorted->m_dataPoints.first());
    for (uint64_t i = 1; i < parts; ++i) {
        const double position = std::clamp(std::floor(step * static_cast<double>(i) - 1), 0.0,
                                           static_cast<double>(n - 1));
        picked.append(sorted->m_dataPoints[static_cast<qsizetype>(position)]);
    }
    picked.append(sorted->m_dataPoints.last());
    return withPoints(picked);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::histogramWith(uint64_t bins)
{
    if (count() < 2 || bins == 0)
        return nullptr;
    if (bins > kMaxHistogramBins) {
        DXLogError("Histogram of %d bins refused, at most %d", static_cast<unsigned long long>(bins),
                   static_cast<unsigned long long>(kMaxHistogramBins));
        return nullptr;
    }
    sortByX();
    const MQStatsRange extent = range();
    const double width = (extent.y_max - extent.y_min) / static_cast<double>(bins);
    std::vector<qsizetype> counts(bins, 0);
    const std::shared_ptr<const Values> values = coordinates();
    for (const double y : values->y) {
        // The top of the range falls outside the last bin, and so does every
        // point when the width is 0; not a number is in no bin.
        if (!(y < extent.y_max))
            continue;
        const double position = std::floor((y - extent.y_min) / width);
        if (!(position >= 0))
            continue;
        // A value just below the top can round up to the bin past the last.
        counts[static_cast<size_t>(std::min(position, static_cast<double>(bins - 1)))] += 1;
    }
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(static_cast<qsizetype>(bins));
    for (uint64_t i = 0; i < bins; ++i)
        result->addDataPointWithX(extent.y_min + static_cast<double>(i) * width, static_cast<double>(counts[i]));
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverage(uint64_t numberOfPoints) const
{
    if (numberOfPoints <= 1)
        return sortedCopy();
    auto result = std::make_shared<MQStatsDataSerie>();
    const auto n = static_cast<std::size_t>(count());
    if (n <= numberOfPoints)
        return result;
    const auto window = static_cast<std::size_t>(numberOfPoints);
    const std::shared_ptr<const Values> sorted = coordinatesByX();
    const std::vector<double>& x = sorted->x;
    const std::vector<double>& y = sorted->y;
    MQStatsCompensatedSum total;
    for (std::size_t i = 0; i < window; ++i)
        total.add(y[i]);
    result->reservePoints(static_cast<qsizetype>(n - window));
    for (std::size_t i = window; i < n; ++i) {
        total.add(y[i]);
        total.subtract(y[i - window]);
        result->addDataPointWithX(x[i], total.value() / static_cast<double>(window));
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverageOrSumForUnit(double unit, bool average) const
{
    // A span too small to hold two points, or one that is not a number, makes no window.
    if (!(std::fabs(unit) >= kSmallestUnit))
        return sortedCopy();
    const std::shared_ptr<const Values> sorted = coordinatesByX();
    const std::vector<double>& xs = sorted->x;
    const std::vector<double>& ys = sorted->y;
    auto result = std::make_shared<MQStatsDataSerie>();
    result->makePoints<MQStatsDataPoint>(xs.size(), [&](MQStatsDataPointBlock<MQStatsDataPoint>& block) {
        MQStatsCompensatedSum total;
        const bool finite = sorted->finiteY;
        std::size_t front = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            const double x = xs[i];
            while (front < i && xs[front] < x - unit) {
                const double leaving = ys[front++];
                finite ? total.subtractFinite(leaving) : total.subtract(leaving);
            }
            finite ? total.addFinite(ys[i]) : total.add(ys[i]);
            const double size = static_cast<double>(i + 1 - front);
            block.make(x, average ? total.value() / size : total.value());
        }
    });
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverageForUnit(double unit) const
{
    return movingAverageOrSumForUnit(unit, true);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingSumForUnit(double unit) const
{
    return movingAverageOrSumForUnit(unit, false);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverageOrSumOf(const MQStatsDataSerie& other, double unit,
                                                                         double offset, bool average) const
{
    const std::shared_ptr<const Values> sorted = coordinatesByX();
    const std::shared_ptr<const Values> sortedOther = other.coordinatesByX();
    const std::vector<double>& otherX = sortedOther->x;
    const std::vector<double>& otherY = sortedOther->y;
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(count());
    MQStatsCompensatedSum total;
    std::size_t front = 0;
    std::size_t back = 0;
    for (const double x : sorted->x) {
        const double high = x - offset;
        const double low = high - unit;
        // Bounds that are not numbers enclose nothing (and come last in x order).
        if (std::isnan(low)) {
            result->addDataPointWithX(x, 0);
            continue;
        }
        // Joining first and leaving second keeps the window right when a step
        // of this series jumps past the whole previous window.
        while (back < otherX.size() && otherX[back] <= high)
            total.add(otherY[back++]);
        while (front < back && otherX[front] < low)
            total.subtract(otherY[front++]);
        const std::size_t size = back - front;
        const double value = average && size > 0 ? total.value() / static_cast<double>(size) : total.value();
        result->addDataPointWithX(x, size > 0 ? value : 0.0);
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::countByXInterval(double interval, double xMax) const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    if (!(interval > 0) || !std::isfinite(interval)) {
        DXLogError("Count by x interval %f refused: not a positive number", interval);
        return result;
    }
    std::optional<double> end;
    qsizetype counted = 0;
    const std::shared_ptr<const Values> values = coordinates();
    for (const double x : values->x) {
        if (!std::isfinite(x)) {
            // It has no bucket of its own: it counts in the open one and moves
            // no bucket end, so the labels stay numbers.
            DXLogError("Inf X data");
            if (end)
                ++counted;
            continue;
        }
        if (!end) {
            end = x + interval;
        } else if (x > *end) {
            result->addDataPointWithX(*end - interval, static_cast<double>(counted));
            // One step over all the empty buckets, however far x jumped.
            *end += (std::trunc((x - *end) / interval) + 1) * interval;
            counted = 0;
        }
        if (*end > xMax)
            break;
        ++counted;
    }
    if (counted > 0)
        result->addDataPointWithX(*end - interval, static_cast<double>(counted));
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::bucketWith(const MQStatsDataSerie& buckets) const
{
    const std::shared_ptr<const Values> bands = buckets.coordinates();
    const std::vector<double>& labels = bands->x;
    const std::vector<double>& thresholds = bands->y;
    for (std::size_t i = 1; i < labels.size(); ++i) {
        // Written so that a threshold that is not a number is refused too.
        if (!(labels[i] >= labels[i - 1]) || !(thresholds[i] >= thresholds[i - 1])) {
            DXLogError("Non increasing bucket serie");
            return nullptr;
        }
    }
    auto result = std::make_shared<MQStatsDataSerie>();
    if (labels.empty())
        return result;
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& xs = values->x;
    const std::vector<double>& ys = values->y;
    std::vector<MQStatsCompensatedSum> spent(thresholds.size());
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        // Time with an unknown value lies in no band.
        if (std::isnan(ys[i]))
            continue;
        // The first threshold above the value closes its band.
        const auto above = std::upper_bound(thresholds.begin(), thresholds.end(), ys[i]);
        const auto band = std::max<std::ptrdiff_t>(above - thresholds.begin() - 1, 0);
        spent[static_cast<size_t>(band)].add(xs[i + 1] - xs[i]);
    }
    result->reservePoints(static_cast<qsizetype>(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i)
        result->addDataPointWithX(labels[i], spent[i].value());
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::cumulativeValue() const
{
    const std::shared_ptr<const Values> sorted = coordinatesByX();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(count());
    MQStatsCompensatedSum total;
    for (std::size_t i = 0; i < sorted->x.size(); ++i) {
        total.add(sorted->y[i]);
        result->addDataPointWithX(sorted->x[i], total.value());
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::xyCumulativeValue() const
{
    const std::shared_ptr<const Values> values = coordinates();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->reservePoints(count());
    MQStatsCompensatedSum totalX;
    MQStatsCompensatedSum totalY;
    for (std::size_t i = 0; i < values->x.size(); ++i) {
        totalX.add(values->x[i]);
        totalY.add(values->y[i]);
        result->addDataPointWithX(totalX.value(), totalY.value());
    }
    return result;
}

std::shared_ptr<MQStatsLinearFunction> MQStatsDataSerie::regression() const
{
    const std::shared_ptr<const Values> values = coordinates();
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(values->x.size());
    ys.reserve(values->y.size());
    for (std::size_t i = 0; i < values->x.size(); ++i) {
        if (std::isfinite(values->x[i]) && std::isfinite(values->y[i])) {
            xs.push_back(values->x[i]);
            ys.push_back(values->y[i]);
        }
    }
    if (xs.empty())
        return nullptr;
    // The same least-squares line as the normal equations, solved about the
    // means so that time stamps as x lose no digits.
    const double scaleX = scaleFor(xs);
    const double scaleY = scaleFor(ys);
    const double meanX = meanOf(xs, scaleX);
    const double meanY = meanOf(ys, scaleY);
    const double spreadX = centredProductSum(xs, meanX, scaleX, xs, meanX, scaleX);
    if (!(spreadX > 0))
        return MQStatsLinearFunction::linearFunctionWithAlpha(meanY, 0);
    // Both sums carry scaleX on x; the cross one carries scaleY on y besides.
    const double scaledBeta = centredProductSum(xs, meanX, scaleX, ys, meanY, scaleY) / spreadX;
    const double beta = std::ldexp(scaledBeta, std::ilogb(scaleX) - std::ilogb(scaleY));
    return MQStatsLinearFunction::linearFunctionWithAlpha(meanY - beta * meanX, beta);
}
