/*
 * Keeps points in list order and sorts, measures, compares, combines and prints them. The list
 * holds plain pointers while m_storage holds the owners, so a listed point must also be kept
 * there. Calculations read x and y from a snapshot that coordinates() makes and reuses while the
 * process-wide change count of points stands still. That count says nothing about the list itself,
 * so methods that alter the list of an existing series call changedList() afterwards. Filters and
 * sorts move pointers, not points; operate() makes new points.
 */
#include "MQStatsDataSerie.h"

#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"

#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QCborArray>
#include <QCborMap>

#include <algorithm>
#include <functional>
#include <cmath>
#include <numeric>

namespace {

const QString kDataPointsKey = QStringLiteral("dataPoints");
// Two x values closer than this count as the same place when two series are matched.
constexpr double kSameX = 1e-7;
constexpr int kDescribedPoints = 5;

// Orders by a coordinate with values that are not a number last, so that a
// sort stays well defined whatever the data holds.
bool ascending(double a, double b)
{
    if (std::isnan(a))
        return false;
    // A number goes before a NaN. Two NaNs are false both ways, so they count as equal and a
    // stable sort keeps their order.
    return std::isnan(b) || a < b;
}

bool descending(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a > b;
}

bool byX(const MQStatsDataPoint* a, const MQStatsDataPoint* b)
{
    return ascending(a->x_data(), b->x_data());
}

QList<MQStatsDataPoint*> sortedByX(const QList<MQStatsDataPoint*>& points)
{
    // The assignment shares the data; the first writable access detaches it, so the list passed in
    // keeps its order.
    QList<MQStatsDataPoint*> sorted = points;
    std::stable_sort(sorted.begin(), sorted.end(), byX);
    return sorted;
}

QString pointLine(qsizetype index, const QString& point)
{
    return Formatter::format("  [%d]%@\n", static_cast<long long>(index), point);
}

}

MQStatsDataSerie::MQStatsDataSerie()
{
    m_dataPoints.reserve(100);
}

MQStatsDataSerie::MQStatsDataSerie(const QList<double>& dates, const QList<double>& values)
{
    // Surplus entries of the longer list are dropped: 5 dates and 3 values make 3 points.
    const qsizetype pairs = std::min(dates.size(), values.size());
    reservePoints(pairs);
    for (qsizetype i = 0; i < pairs; ++i)
        addDataPointWithDate(dates[i], values[i]);
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithPoints(const MQStatsDataPoints& points)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    serie->setDataPoints(points);
    return serie;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithArrayOfDouble(const QList<double>& numbers)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    serie->reservePoints(numbers.size() / 2);
    // x and y alternate: {1, 10, 2, 20, 3} gives (1, 10) and (2, 20), and the odd last number is
    // left out.
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
        serie->addDataPointWithX(numbers[i], numbers[i + 1]);
    return serie;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithCoder(const KeyedUnarchiver& coder)
{
    const QCborValue stored = coder.map().value(kDataPointsKey);
    // A missing or wrongly typed list gives nothing, while an empty array gives an empty series.
    if (!stored.isArray())
        return nullptr;
    const QCborArray entries = stored.toArray();
    auto serie = std::make_shared<MQStatsDataSerie>();
    serie->m_dataPoints.reserve(entries.size());
    for (const QCborValue& entry : entries) {
        // One unreadable entry rejects the whole series, so no caller gets one with points
        // silently missing.
        if (!entry.isMap())
            return nullptr;
        std::shared_ptr<MQStatsDataPoint> point = MQStatsDataPoint::dataPointWithCoder(KeyedUnarchiver(entry.toMap()));
        if (!point)
            return nullptr;
        serie->addDataPoint(point);
    }
    return serie;
}

void MQStatsDataSerie::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.setClassName(QStringLiteral("MQStatsDataSerie"));
    coder.encodeInteger(1, QStringLiteral("version"));
    QList<KeyedArchiver> points;
    points.reserve(m_dataPoints.size());
    // Each point fills an archive of its own through a virtual call, so mixed kinds keep their
    // class names and extra fields.
    for (const MQStatsDataPoint* point : m_dataPoints) {
        KeyedArchiver archived;
        point->encodeWithCoder(archived);
        points.append(archived);
    }
    coder.encodeArchives(points, kDataPointsKey);
}

void MQStatsDataSerie::addDataPoint(const std::shared_ptr<MQStatsDataPoint>& point)
{
    if (!point)
        return;
    // The list takes a bare pointer, so the storage has to hold the owner, both to keep the point
    // alive and to let dataPointAtIndex() share it again.
    m_storage.keep(point);
    m_dataPoints.append(point.get());
    changedList();
}

void MQStatsDataSerie::removeAllPoints()
{
    // The pointers go before their owners, so the list is never left pointing at freed points.
    m_dataPoints.clear();
    m_storage.clear();
    changedList();
}

void MQStatsDataSerie::reservePoints(qsizetype count)
{
    // The list needs room for the old and the new points together, the storage just for the new
    // ones in its next block.
    m_dataPoints.reserve(m_dataPoints.size() + count);
    m_storage.reserve(static_cast<std::size_t>(count));
}

void MQStatsDataSerie::sortByDate()
{
    sortByX();
}

void MQStatsDataSerie::sortByX()
{
    // Most series arrive in x order; one look keeps them from being sorted (and a shared list from being copied).
    if (coordinates()->sortedByX)
        return;
    // Stable, so points with equal x keep their relative order.
    std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(), byX);
    changedList();
}

void MQStatsDataSerie::sortByReverseDate()
{
    // Uses descending rather than ascending with swapped arguments, which would put the NaNs
    // first.
    std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(),
                     [](const auto* a, const auto* b) { return descending(a->x_data(), b->x_data()); });
    changedList();
}

void MQStatsDataSerie::sortByValue()
{
    std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(),
                     [](const auto* a, const auto* b) { return ascending(a->y_data(), b->y_data()); });
    changedList();
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::dataPointAtIndex(qsizetype index) const
{
    // The index must lie within the list. The storage lookup turns the bare pointer into one that
    // keeps the point alive beyond this series.
    return m_storage.shared(m_dataPoints.at(index));
}

// Does one storage lookup per point, so code that just needs the numbers is better served by
// coordinates().
MQStatsDataPoints MQStatsDataSerie::dataPoints() const
{
    MQStatsDataPoints points;
    points.reserve(count());
    for (MQStatsDataPoint* point : m_dataPoints)
        points.append(m_storage.shared(point));
    return points;
}

void MQStatsDataSerie::setDataPoints(const MQStatsDataPoints& points)
{
    QList<MQStatsDataPoint*> listed;
    listed.reserve(points.size());
    MQStatsDataPointStorage storage;
    for (const std::shared_ptr<MQStatsDataPoint>& point : points) {
        if (point)
            storage.keep(point);
        listed.append(point.get());
    }
    // The list is replaced before the storage, so the old pointers are gone when their owners are
    // released.
    m_dataPoints = std::move(listed);
    m_storage = std::move(storage);
    changedList();
}

std::shared_ptr<const MQStatsDataSerie::Values> MQStatsDataSerie::coordinates() const
{
    // Read before the values, so that a change counted during the copying makes this snapshot look
    // old instead of fresh.
    const uint64_t changes = MQStatsDataPoint::changeCount();
    // The count is common to all points: a change in an unrelated series also forces a new
    // snapshot, but a change made through another series that shares a point is not missed.
    if (m_values && m_values->changes == changes)
        return m_values;
    // A new object rather than a refilled one, because callers may still be reading the previous
    // snapshot.
    auto made = std::make_shared<Values>();
    made->changes = changes;
    made->x.resize(static_cast<std::size_t>(count()));
    made->y.resize(static_cast<std::size_t>(count()));
    for (qsizetype i = 0; i < count(); ++i) {
        made->x[static_cast<std::size_t>(i)] = m_dataPoints[i]->x_data();
        made->y[static_cast<std::size_t>(i)] = m_dataPoints[i]->y_data();
    }
    // Equal neighbours pass. {1, 2, NaN} counts as sorted and {NaN, 1} does not, in line with byX.
    // An empty series passes both this test and the next.
    made->sortedByX = std::is_sorted(made->x.cbegin(), made->x.cend(), ascending);
    made->finiteY = std::all_of(made->y.cbegin(), made->y.cend(), [](double y) { return std::isfinite(y); });
    m_values = std::move(made);
    return m_values;
}

// Gives the values in x order without touching the list or the cached snapshot. The sorted version
// is not cached, so an unsorted series pays for the sort on each call.
std::shared_ptr<const MQStatsDataSerie::Values> MQStatsDataSerie::coordinatesByX() const
{
    std::shared_ptr<const Values> listed = coordinates();
    if (listed->sortedByX)
        return listed;
    std::vector<std::size_t> order(listed->x.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions so that x and y move together: x {3, 1, 2} gives the order {1, 2, 0}, by
    // which both arrays are then read.
    std::stable_sort(order.begin(), order.end(),
                     [&x = listed->x](std::size_t a, std::size_t b) { return ascending(x[a], x[b]); });
    auto sorted = std::make_shared<Values>();
    sorted->changes = listed->changes;
    sorted->finiteY = listed->finiteY;
    sorted->x.reserve(order.size());
    sorted->y.reserve(order.size());
    for (std::size_t index : order) {
        sorted->x.push_back(listed->x[index]);
        sorted->y.push_back(listed->y[index]);
    }
    return sorted;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::sortedCopy() const
{
    auto copy = std::make_shared<MQStatsDataSerie>(*this);
    // Sorts the copy's list, so this series keeps its own order.
    copy->sortByX();
    return copy;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::withPoints(const QList<MQStatsDataPoint*>& points) const
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    // The points passed must belong to this series. Taking over all its keepers spares a search
    // per point, but also keeps alive the memory of points that were left out.
    serie->m_storage.keepAll(m_storage);
    serie->m_dataPoints = points;
    return serie;
}

MQStatsRange MQStatsDataSerie::range() const
{
    if (m_dataPoints.isEmpty())
        return {};
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& x = values->x;
    const std::vector<double>& y = values->y;
    // Starts from the first point. If that holds a NaN, the first real number replaces it: y {NaN,
    // 3, 1} ends with 1 and 3. A NaN remains just where a coordinate has no number at all.
    MQStatsRange extent{x.front(), x.front(), y.front(), y.front()};
    // fmin and fmax pass over values that are not a number.
    for (std::size_t i = 0; i < x.size(); ++i) {
        extent.x_min = std::fmin(extent.x_min, x[i]);
        extent.x_max = std::fmax(extent.x_max, x[i]);
        extent.y_min = std::fmin(extent.y_min, y[i]);
        extent.y_max = std::fmax(extent.y_max, y[i]);
    }
    return extent;
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::max() const
{
    return pointOfBestY(std::greater<double>());
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::min() const
{
    return pointOfBestY(std::less<double>());
}

// Better must be strict, so that the earlier of two equal values wins. For max(), y {NaN, 4, 7, 7}
// moves best from 0 to 1 to 2, and the second 7 does not displace the first.
template <typename Better>
std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::pointOfBestY(Better better) const
{
    if (m_dataPoints.isEmpty())
        return nullptr;
    const std::shared_ptr<const Values> values = coordinates();
    const std::vector<double>& y = values->y;
    // The first of the best; a value that is not a number is never the best while another is.
    std::size_t best = 0;
    for (std::size_t i = 1; i < y.size(); ++i) {
        if (better(y[i], y[best]) || std::isnan(y[best]))
            best = i;
    }
    return dataPointAtIndex(static_cast<qsizetype>(best));
}

// Walks from a starting position towards x and answers the two neighbouring positions around it,
// or one position twice when its x is within 1e-10, plus the steps walked. The list must be in
// ascending x order. Starting near the expected place keeps the walk short.
MQStatsIndexBracket MQStatsDataSerie::indexForXVal(double x, int64_t from) const
{
    const int64_t n = m_dataPoints.size();
    if (n == 0)
        return {-1, -1, 0};
    // One point encloses every x; the walk below needs two.
    if (n == 1)
        return {0, 0, 0};
    // A negative start becomes the first position, one past the end the last.
    const int64_t start = std::clamp<int64_t>(from, 0, n - 1);
    const std::shared_ptr<const Values> values = coordinates();
    const auto xAt = [&x = values->x](int64_t index) { return x[static_cast<std::size_t>(index)]; };
    if (std::fabs(xAt(start) - x) < 1e-10)
        return {start, start, 0};

    const int64_t direction = xAt(start) > x ? -1 : 1;
    // The answer if the walk runs off an end: the outermost pair on that side. With x values {0,
    // 10, 20, 30}, starting at 0, x = 99 gives {2, 3} after 3 steps and x = -5 gives {0, 1} after
    // none.
    int64_t first = direction < 0 ? 0 : n - 2;
    int64_t second = first + 1;
    int64_t steps = 0;
    for (int64_t previous = start, current = start + direction; current >= 0 && current < n;
         previous = current, current += direction) {
        ++steps;
        // In the same series, x = 15 passes at 20 and gives {1, 2} after 2 steps. The test is
        // strict, so x = 20 walks on to 30, and the checks after the loop narrow the pair {2, 3}
        // to position 2.
        const bool passed = direction < 0 ? xAt(current) < x : xAt(current) > x;
        if (passed) {
            first = std::min(previous, current);
            second = std::max(previous, current);
            break;
        }
    }
    if (std::fabs(xAt(first) - x) < 1e-10)
        return {first, first, steps};
    if (std::fabs(xAt(second) - x) < 1e-10)
        return {second, second, steps};
    return {first, second, steps};
}

// Compares position by position, so the same points in another order make the series unequal.
bool MQStatsDataSerie::isEqualToSerie(const MQStatsDataSerie& other) const
{
    if (count() != other.count())
        return false;
    const std::shared_ptr<const Values> mine = coordinates();
    const std::shared_ptr<const Values> theirs = other.coordinates();
    // The condition negates "both within tolerance", so a NaN on either side counts as a
    // difference.
    for (std::size_t i = 0; i < mine->x.size(); ++i) {
        // As isEqualToPoint compares.
        if (!(std::fabs(mine->x[i] - theirs->x[i]) < 1e-10 && std::fabs(mine->y[i] - theirs->y[i]) < 1e-10))
            return false;
    }
    return true;
}

// Pairs the series by position, not by x. Points beyond the end of the shorter one are dropped,
// and the kept ones are shared with this series.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::filterForNonZeroIn(const MQStatsDataSerie& other) const
{
    const qsizetype common = std::min(count(), other.count());
    const std::shared_ptr<const Values> others = other.coordinates();
    const std::vector<double>& otherY = others->y;
    QList<MQStatsDataPoint*> kept;
    for (qsizetype i = 0; i < common; ++i) {
        // A NaN in the other series fails this test, so its partner is dropped as well.
        if (std::fabs(otherY[static_cast<std::size_t>(i)]) > 1e-7)
            kept.append(m_dataPoints[i]);
    }
    return withPoints(kept);
}

QString MQStatsDataSerie::description() const
{
    return summary(&MQStatsDataPoint::description);
}

QString MQStatsDataSerie::descriptionAllPoints() const
{
    QString text = Formatter::format("DataSerie(%d points)\n", static_cast<long long>(count()));
    for (qsizetype i = 0; i < count(); ++i)
        text += pointLine(i, m_dataPoints[i]->description());
    return text;
}

QString MQStatsDataSerie::descriptionWithDate() const
{
    return summary(&MQStatsDataPoint::descriptionWithDate);
}

// Takes the describing method as a pointer, so the plain and the dated description share one
// layout.
QString MQStatsDataSerie::summary(QString (MQStatsDataPoint::*describe)() const) const
{
    QString text = Formatter::format("DataSerie(%d points)\n", static_cast<long long>(count()));
    for (qsizetype i = 0; i < std::min<qsizetype>(count(), kDescribedPoints); ++i)
        text += pointLine(i, (*m_dataPoints[i].*describe)());
    if (count() > kDescribedPoints) {
        // Dots appear just when something is left out: 6 points print in full, 7 print positions 0
        // to 4, the dots and position 6.
        if (count() > kDescribedPoints + 1)
            text += QStringLiteral("  ...\n");
        text += pointLine(count() - 1, (*m_dataPoints.last().*describe)());
    }
    return text;
}

QString MQStatsDataSerie::asCSVString(bool withDates) const
{
    QString text = QStringLiteral("i;x;y\n");
    for (qsizetype i = 0; i < count(); ++i) {
        const MQStatsDataPoint& point = *m_dataPoints[i];
        const long long index = i;
        if (withDates)
            text += Formatter::format("%d,%@,%f\n", index, point.dateDescription(), point.y_data());
        else
            text += Formatter::format("%d,%f,%f\n", index, point.x_data(), point.y_data());
    }
    return text;
}

// Merges two series in a single pass with one position in each, so both must be in ascending x
// order. Values at the same x are combined; a point found in one series alone passes through,
// except for a product. With A (1, 5), (2, 7) and B (2, 3), (4, 1), the sum is (1, 5), (2, 10),
// (4, 1) and the product is (2, 21).
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::operate(int code, const MQStatsDataSerie& other) const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    const qsizetype countA = count();
    const qsizetype countB = other.count();
    const std::shared_ptr<const Values> valuesA = coordinates();
    const std::shared_ptr<const Values> valuesB = other.coordinates();
    result->reservePoints(countA + countB);
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype rounds = 0;
    std::optional<double> lastX;
    const auto append = [&](double x, double y) {
        result->makePoint<MQStatsDataPoint>(x, y);
        lastX = x;
    };
    while ((i < countA || j < countB) && rounds < countA + countB) {
        ++rounds;
        const bool hasA = i < countA;
        const bool hasB = j < countB;
        // The zeros fill in for a series that has run out; hasA and hasB keep them from reaching
        // the result.
        const double xA = hasA ? valuesA->x[static_cast<std::size_t>(i)] : 0;
        const double yA = hasA ? valuesA->y[static_cast<std::size_t>(i)] : 0;
        const double xB = hasB ? valuesB->x[static_cast<std::size_t>(j)] : 0;
        const double yB = hasB ? valuesB->y[static_cast<std::size_t>(j)] : 0;
        if (hasA && hasB && std::fabs(xA - xB) < kSameX) {
            // Skips a pair that does not lie beyond the last x written, so an x repeated in both
            // series is combined once.
            if (!lastX || xA > *lastX) {
                double combined = yA;
                // An unknown code keeps A's value. For maximum and minimum, a NaN from B loses the
                // comparison and A's value stays.
                switch (code) {
                case kOperateSum: combined += yB; break;
                case kOperateMax: combined = yB > combined ? yB : combined; break;
                case kOperateMin: combined = yB < combined ? yB : combined; break;
                case kOperateProduct: combined *= yB; break;
                default: break;
                }
                append(xA, combined);
            }
            ++i;
            ++j;
            continue;
        }
        const bool takeA = hasA && (!hasB || xA <= xB);
        if (takeA)
            ++i;
        else
            ++j;
        // A product needs both values.
        if (code != kOperateProduct)
            append(takeA ? xA : xB, takeA ? yA : yB);
    }
    if (rounds == countA + countB && countB > 0)
        DXLogWarn("hit safeguard %d x %d -> %d points", static_cast<long long>(countA), static_cast<long long>(countB),
                  static_cast<long long>(rounds));
    return result;
}

void MQStatsDataSerie::reduceToCommonInterval(const std::shared_ptr<MQStatsDataSerie>& first,
                                              const std::shared_ptr<MQStatsDataSerie>& second)
{
    const MQStatsRange a = first ? first->range() : MQStatsRange();
    const MQStatsRange b = second ? second->range() : MQStatsRange();
    // The later start and the earlier end bound the shared stretch: 0 to 10 and 4 to 15 leave 4 to
    // 10. If the two do not meet, low exceeds high and both series end up empty.
    const double low = std::max(a.x_min, b.x_min);
    const double high = std::min(a.x_max, b.x_max);
    for (MQStatsDataSerie* serie : {first.get(), second.get()}) {
        if (!serie)
            continue;
        serie->m_dataPoints.removeIf([low, high](const MQStatsDataPoint* point) {
            // Written as a negation so that a NaN x is removed too. The storage still keeps the
            // removed points' owners.
            return !(point->x_data() >= low && point->x_data() <= high);
        });
        serie->changedList();
    }
}

void MQStatsDataSerie::reduceToCommonRange(const std::shared_ptr<MQStatsDataSerie>& first,
                                           const std::shared_ptr<MQStatsDataSerie>& second)
{
    if (!first || !second) {
        // Nothing is in common with a series that is not there.
        for (MQStatsDataSerie* serie : {first.get(), second.get()}) {
            if (serie)
                serie->removeAllPoints();
        }
        return;
    }
    // The walk below needs x order, so it works on sorted copies; what remains in both series is
    // therefore in x order, whatever it was before.
    const QList<MQStatsDataPoint*> a = sortedByX(first->m_dataPoints);
    const QList<MQStatsDataPoint*> b = sortedByX(second->m_dataPoints);
    QList<MQStatsDataPoint*> keptA;
    QList<MQStatsDataPoint*> keptB;
    qsizetype i = 0;
    qsizetype j = 0;
    // Always moves past the smaller x. For {1, 2, 3} and {2, 3, 4}, 1 is skipped, 2 and 3 pair up,
    // and 4 finds no partner. A point is paired once at most, even when its x repeats.
    while (j < b.size() && i < a.size()) {
        const double xa = a[i]->x_data();
        const double xb = b[j]->x_data();
        if (std::fabs(xa - xb) < kSameX) {
            keptA.append(a[i++]);
            keptB.append(b[j++]);
        } else if (xa < xb) {
            ++i;
        } else {
            ++j;
        }
    }
    // Both lists are now equally long, and position i in one matches position i in the other.
    first->m_dataPoints = keptA;
    second->m_dataPoints = keptB;
    first->changedList();
    second->changedList();
}
