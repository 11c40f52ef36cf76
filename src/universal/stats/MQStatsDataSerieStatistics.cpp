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

std::shared_ptr<MQStatsDataSerie> copySortedByX(const MQStatsDataPoints& points)
{
    auto copy = MQStatsDataSerie::dataSerieWithPoints(points);
    copy->sortByX();
    return copy;
}

// Taken as offsets from the first value (when it is finite), so that equal
// values give exactly their value and a large common part costs no digits.
double meanOf(const std::vector<double>& values)
{
    const double origin = std::isfinite(values.front()) ? values.front() : 0;
    MQStatsCompensatedSum offsets;
    for (double value : values)
        offsets.add(value - origin);
    return origin + offsets.value() / static_cast<double>(values.size());
}

// Σ(a − meanA)(b − meanB), less the part that the rounding of the means left
// in the deviations (the corrected two-pass form).
double centredProductSum(const std::vector<double>& a, double meanA, const std::vector<double>& b, double meanB)
{
    MQStatsCompensatedSum products;
    MQStatsCompensatedSum deviationsA;
    MQStatsCompensatedSum deviationsB;
    for (size_t i = 0; i < a.size(); ++i) {
        const double da = a[i] - meanA;
        const double db = b[i] - meanB;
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
    MQStatsCompensatedSum total;
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints)
        total.add(point->y_data());
    auto point = MQStatsDataPoint::dataPointWithX(m_dataPoints.first()->x_data(), total.value());
    if (divide)
        point->divideByDouble(static_cast<double>(count()));
    result->addDataPoint(point);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::standardDeviation() const
{
    if (count() < 2)
        return nullptr;
    std::vector<double> values;
    values.reserve(m_dataPoints.size());
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints)
        values.push_back(point->y_data());
    const double mean = meanOf(values);
    // Rounding can leave the corrected sum a hair below zero for equal values.
    double squares = centredProductSum(values, mean, values, mean);
    if (squares < 0)
        squares = 0;
    const double x = m_dataPoints.first()->x_data();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->addDataPointWithX(x, mean);
    result->addDataPointWithX(x, std::sqrt(squares / static_cast<double>(values.size() - 1)));
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::normalizedSerie(double mean, double std) const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints)
        result->addDataPointWithX(point->x_data(), (point->y_data() - mean) / std);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::areaForMaxDx(double maxDx) const
{
    if (count() < 3)
        return nullptr;
    MQStatsCompensatedSum area;
    MQStatsCompensatedSum total;
    double peak = 0;
    for (qsizetype i = 0; i + 1 < count(); ++i) {
        const MQStatsDataPoint& p = *m_dataPoints[i];
        double dx = m_dataPoints[i + 1]->x_data() - p.x_data();
        if (maxDx > 0)
            dx = std::min(maxDx, dx);
        area.add(p.y_data() * dx);
        total.add(dx);
        peak = std::fmax(peak, p.y_data());
    }
    const double x = m_dataPoints.first()->x_data();
    auto result = std::make_shared<MQStatsDataSerie>();
    result->addDataPointWithX(x, area.value());
    result->addDataPointWithX(x, total.value());
    result->addDataPointWithX(x, peak);
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::quantiles(uint64_t count) const
{
    // A value that is not a number has no rank among the others.
    auto sorted = dataSerieWithPoints(m_dataPoints);
    sorted->m_dataPoints.removeIf([](const std::shared_ptr<MQStatsDataPoint>& point) {
        return std::isnan(point->y_data());
    });
    sorted->sortByValue();
    const qsizetype n = sorted->count();
    if (n == 0 || static_cast<uint64_t>(n) < count)
        return sorted;
    // No quantile asked for still gives the minimum and the maximum.
    const uint64_t parts = std::max<uint64_t>(count, 1);
    const double step = static_cast<double>(n) / static_cast<double>(parts);
    auto result = std::make_shared<MQStatsDataSerie>();
    result->addDataPoint(sorted->m_dataPoints.first());
    for (uint64_t i = 1; i < parts; ++i) {
        const double position = std::clamp(std::floor(step * static_cast<double>(i) - 1), 0.0,
                                           static_cast<double>(n - 1));
        result->addDataPoint(sorted->m_dataPoints[static_cast<qsizetype>(position)]);
    }
    result->addDataPoint(sorted->m_dataPoints.last());
    return result;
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
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        const double y = point->y_data();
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
    result->m_dataPoints.reserve(static_cast<qsizetype>(bins));
    for (uint64_t i = 0; i < bins; ++i)
        result->addDataPointWithX(extent.y_min + static_cast<double>(i) * width, static_cast<double>(counts[i]));
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverage(uint64_t numberOfPoints) const
{
    auto sorted = copySortedByX(m_dataPoints);
    if (numberOfPoints <= 1)
        return sorted;
    auto result = std::make_shared<MQStatsDataSerie>();
    const qsizetype n = sorted->count();
    if (static_cast<uint64_t>(n) <= numberOfPoints)
        return result;
    const auto window = static_cast<qsizetype>(numberOfPoints);
    const MQStatsDataPoints& points = sorted->m_dataPoints;
    MQStatsCompensatedSum total;
    for (qsizetype i = 0; i < window; ++i)
        total.add(points[i]->y_data());
    result->m_dataPoints.reserve(n - window);
    for (qsizetype i = window; i < n; ++i) {
        total.add(points[i]->y_data());
        total.subtract(points[i - window]->y_data());
        result->addDataPointWithX(points[i]->x_data(), total.value() / static_cast<double>(window));
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::movingAverageOrSumForUnit(double unit, bool average) const
{
    auto sorted = copySortedByX(m_dataPoints);
    // A span too small to hold two points, or one that is not a number, makes no window.
    if (!(std::fabs(unit) >= kSmallestUnit))
        return sorted;
    const MQStatsDataPoints& points = sorted->m_dataPoints;
    auto result = std::make_shared<MQStatsDataSerie>();
    result->m_dataPoints.reserve(points.size());
    MQStatsCompensatedSum total;
    qsizetype front = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const double x = points[i]->x_data();
        while (front < i && points[front]->x_data() < x - unit)
            total.subtract(points[front++]->y_data());
        total.add(points[i]->y_data());
        const double size = static_cast<double>(i + 1 - front);
        result->addDataPointWithX(x, average ? total.value() / size : total.value());
    }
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
    const auto sorted = copySortedByX(m_dataPoints);
    const auto sortedOther = copySortedByX(other.m_dataPoints);
    const MQStatsDataPoints& others = sortedOther->m_dataPoints;
    auto result = std::make_shared<MQStatsDataSerie>();
    result->m_dataPoints.reserve(sorted->count());
    MQStatsCompensatedSum total;
    qsizetype front = 0;
    qsizetype back = 0;
    for (const std::shared_ptr<MQStatsDataPoint>& point : sorted->m_dataPoints) {
        const double high = point->x_data() - offset;
        const double low = high - unit;
        // Bounds that are not numbers enclose nothing (and come last in x order).
        if (std::isnan(low)) {
            result->addDataPointWithX(point->x_data(), 0);
            continue;
        }
        // Joining first and leaving second keeps the window right when a step
        // of this series jumps past the whole previous window.
        while (back < others.size() && others[back]->x_data() <= high)
            total.add(others[back++]->y_data());
        while (front < back && others[front]->x_data() < low)
            total.subtract(others[front++]->y_data());
        const qsizetype size = back - front;
        const double value = average && size > 0 ? total.value() / static_cast<double>(size) : total.value();
        result->addDataPointWithX(point->x_data(), size > 0 ? value : 0.0);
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
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        const double x = point->x_data();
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
    const MQStatsDataPoints& bands = buckets.m_dataPoints;
    for (qsizetype i = 1; i < bands.size(); ++i) {
        // Written so that a threshold that is not a number is refused too.
        if (!(bands[i]->x_data() >= bands[i - 1]->x_data()) || !(bands[i]->y_data() >= bands[i - 1]->y_data())) {
            DXLogError("Non increasing bucket serie");
            return nullptr;
        }
    }
    auto result = std::make_shared<MQStatsDataSerie>();
    if (bands.isEmpty())
        return result;
    std::vector<double> thresholds;
    thresholds.reserve(bands.size());
    for (const std::shared_ptr<MQStatsDataPoint>& band : bands)
        thresholds.push_back(band->y_data());
    std::vector<MQStatsCompensatedSum> spent(thresholds.size());
    for (qsizetype i = 0; i + 1 < count(); ++i) {
        const MQStatsDataPoint& p = *m_dataPoints[i];
        // Time with an unknown value lies in no band.
        if (std::isnan(p.y_data()))
            continue;
        // The first threshold above the value closes its band.
        const auto above = std::upper_bound(thresholds.begin(), thresholds.end(), p.y_data());
        const auto band = std::max<std::ptrdiff_t>(above - thresholds.begin() - 1, 0);
        spent[static_cast<size_t>(band)].add(m_dataPoints[i + 1]->x_data() - p.x_data());
    }
    for (qsizetype i = 0; i < bands.size(); ++i)
        result->addDataPointWithX(bands[i]->x_data(), spent[static_cast<size_t>(i)].value());
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::cumulativeValue() const
{
    const auto sorted = copySortedByX(m_dataPoints);
    auto result = std::make_shared<MQStatsDataSerie>();
    result->m_dataPoints.reserve(sorted->count());
    MQStatsCompensatedSum total;
    for (const std::shared_ptr<MQStatsDataPoint>& point : sorted->m_dataPoints) {
        total.add(point->y_data());
        result->addDataPointWithX(point->x_data(), total.value());
    }
    return result;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::xyCumulativeValue() const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    result->m_dataPoints.reserve(count());
    MQStatsCompensatedSum totalX;
    MQStatsCompensatedSum totalY;
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        totalX.add(point->x_data());
        totalY.add(point->y_data());
        result->addDataPointWithX(totalX.value(), totalY.value());
    }
    return result;
}

std::shared_ptr<MQStatsLinearFunction> MQStatsDataSerie::regression() const
{
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(m_dataPoints.size());
    ys.reserve(m_dataPoints.size());
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        if (std::isfinite(point->x_data()) && std::isfinite(point->y_data())) {
            xs.push_back(point->x_data());
            ys.push_back(point->y_data());
        }
    }
    if (xs.empty())
        return nullptr;
    // The same least-squares line as the normal equations, solved about the
    // means so that time stamps as x lose no digits.
    const double meanX = meanOf(xs);
    const double meanY = meanOf(ys);
    const double spreadX = centredProductSum(xs, meanX, xs, meanX);
    if (!(spreadX > 0))
        return MQStatsLinearFunction::linearFunctionWithAlpha(meanY, 0);
    const double beta = centredProductSum(xs, meanX, ys, meanY) / spreadX;
    return MQStatsLinearFunction::linearFunctionWithAlpha(meanY - beta * meanX, beta);
}
