/*
 * Keeps a list of shared points and fills, sorts, searches, prints, archives and merges it.
 * Selections such as filterForNonZeroIn pass on the same point objects, while operate builds new
 * ones, so a later change to a point shows in the first kind of result and not in the second.
 * Nothing is sorted on insertion: indexForXVal and operate walk the list as it stands and rely on
 * the caller to have sorted it by x, whereas reduceToCommonRange sorts copies itself. Points are
 * dereferenced without a check, so the list must hold no null pointers.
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
#include <cmath>

namespace {

const QString kDataPointsKey = QStringLiteral("dataPoints");
// Two x values closer than this count as the same. For time stamps around 7e8, neighbouring
// doubles lie about 1.2e-7 apart, so there only identical values match.
constexpr double kSameX = 1e-7;
constexpr int kDescribedPoints = 5;

// Orders by a coordinate with values that are not a number last, so that a
// sort stays well defined whatever the data holds.
bool ascending(double a, double b)
{
    // Two not-a-number values compare false both ways and so count as equal, which the sort
    // requires of its comparator.
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a < b;
}

// Not simply ascending with its arguments swapped: that would put the not-a-number values first.
bool descending(double a, double b)
{
    if (std::isnan(a))
        return false;
    return std::isnan(b) || a > b;
}

bool byX(const std::shared_ptr<MQStatsDataPoint>& a, const std::shared_ptr<MQStatsDataPoint>& b)
{
    return ascending(a->x_data(), b->x_data());
}

// Only the list is copied; the sorted result refers to the same points.
MQStatsDataPoints sortedByX(const MQStatsDataPoints& points)
{
    MQStatsDataPoints sorted = points;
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
    const qsizetype pairs = std::min(dates.size(), values.size());
    m_dataPoints.reserve(values.size());
    for (qsizetype i = 0; i < pairs; ++i)
        addDataPointWithDate(dates[i], values[i]);
}

// Takes the pointers as they are, without the null check of addDataPoint, so the caller must not
// pass a null among them.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithPoints(const MQStatsDataPoints& points)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    serie->m_dataPoints = points;
    return serie;
}

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithArrayOfDouble(const QList<double>& numbers)
{
    auto serie = std::make_shared<MQStatsDataSerie>();
    // Testing i + 1 keeps the second read in bounds: {1, 2, 3} gives the single point (1, 2).
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
        serie->addDataPointWithX(numbers[i], numbers[i + 1]);
    return serie;
}

// All or nothing: one entry that is not a map or not a valid point rejects the whole series, so a
// caller never gets a partly read one.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::dataSerieWithCoder(const KeyedUnarchiver& coder)
{
    const QCborValue stored = coder.map().value(kDataPointsKey);
    if (!stored.isArray())
        return nullptr;
    const QCborArray entries = stored.toArray();
    auto serie = std::make_shared<MQStatsDataSerie>();
    serie->m_dataPoints.reserve(entries.size());
    for (const QCborValue& entry : entries) {
        if (!entry.isMap())
            return nullptr;
        std::shared_ptr<MQStatsDataPoint> point = MQStatsDataPoint::dataPointWithCoder(KeyedUnarchiver(entry.toMap()));
        if (!point)
            return nullptr;
        serie->m_dataPoints.append(std::move(point));
    }
    return serie;
}

void MQStatsDataSerie::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.setClassName(QStringLiteral("MQStatsDataSerie"));
    coder.encodeInteger(1, QStringLiteral("version"));
    QList<KeyedArchiver> points;
    points.reserve(m_dataPoints.size());
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        // Each point gets an archiver of its own because all points write the same keys and would
        // overwrite each other in a shared one.
        KeyedArchiver archived;
        point->encodeWithCoder(archived);
        points.append(archived);
    }
    coder.encodeArchives(points, kDataPointsKey);
}

void MQStatsDataSerie::addDataPointWithDate(double date, double value)
{
    m_dataPoints.append(MQStatsDataPoint::dataPointWithDate(date, value));
}

void MQStatsDataSerie::addDataPointWithDate(double date, std::optional<double> since, double value)
{
    m_dataPoints.append(MQStatsDataPoint::dataPointWithDate(date, since, value));
}

void MQStatsDataSerie::addDataPointWithX(double x, double y)
{
    m_dataPoints.append(MQStatsDataPoint::dataPointWithX(x, y));
}

void MQStatsDataSerie::addDataPointWithX(double x, double y, double z)
{
    m_dataPoints.append(MQStatsDataPointMulti::dataPointWithX(x, y, z));
}

void MQStatsDataSerie::addDataPointNoValueWithX(double x)
{
    m_dataPoints.append(MQStatsDataPointNoValue::dataPointWithX(x));
}

// A null pointer is ignored, since the other methods dereference every entry.
void MQStatsDataSerie::addDataPoint(const std::shared_ptr<MQStatsDataPoint>& point)
{
    if (point)
        m_dataPoints.append(point);
}

void MQStatsDataSerie::removeAllPoints()
{
    m_dataPoints.clear();
}

void MQStatsDataSerie::sortByDate()
{
    sortByX();
}

void MQStatsDataSerie::sortByX()
{
    // Most series arrive in x order; one look keeps them from being sorted (and a shared list from being copied).
    if (!std::is_sorted(m_dataPoints.cbegin(), m_dataPoints.cend(), byX))
        std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(), byX);
}

void MQStatsDataSerie::sortByReverseDate()
{
    std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(),
                     [](const auto& a, const auto& b) { return descending(a->x_data(), b->x_data()); });
}

void MQStatsDataSerie::sortByValue()
{
    std::stable_sort(m_dataPoints.begin(), m_dataPoints.end(),
                     [](const auto& a, const auto& b) { return ascending(a->y_data(), b->y_data()); });
}

// The reference leads into the list itself, so copy the pointer before adding, sorting or removing
// points.
const std::shared_ptr<MQStatsDataPoint>& MQStatsDataSerie::dataPointAtIndex(qsizetype index) const
{
    return m_dataPoints.at(index);
}

void MQStatsDataSerie::setDataPoints(const MQStatsDataPoints& points)
{
    m_dataPoints = points;
}

MQStatsRange MQStatsDataSerie::range() const
{
    if (m_dataPoints.isEmpty())
        return {};
    // Starting from a real point rather than from zeros keeps the minimum of 5 and 8 at 5.
    const MQStatsDataPoint& first = *m_dataPoints.first();
    MQStatsRange extent{first.x_data(), first.x_data(), first.y_data(), first.y_data()};
    // fmin and fmax pass over values that are not a number.
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        extent.x_min = std::fmin(extent.x_min, point->x_data());
        extent.x_max = std::fmax(extent.x_max, point->x_data());
        extent.y_min = std::fmin(extent.y_min, point->y_data());
        extent.y_max = std::fmax(extent.y_max, point->y_data());
    }
    return extent;
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::max() const
{
    std::shared_ptr<MQStatsDataPoint> best;
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        // The isnan test lets a number replace a leading not-a-number, which no comparison would
        // do. The strict comparison keeps the first of equal maxima; if no y is a number, the last
        // point is answered.
        if (!best || point->y_data() > best->y_data() || std::isnan(best->y_data()))
            best = point;
    }
    return best;
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataSerie::min() const
{
    std::shared_ptr<MQStatsDataPoint> best;
    for (const std::shared_ptr<MQStatsDataPoint>& point : m_dataPoints) {
        // Works as in max: the first of equal minima wins, and a not-a-number gives way to
        // whatever follows it.
        if (!best || point->y_data() < best->y_data() || std::isnan(best->y_data()))
            best = point;
    }
    return best;
}

// Walks from the start index towards x and answers the two neighbours, or one index twice on a hit
// within 1e-10, with the number of steps taken. For x values 0, 10, 20, 30, looking for 17 from
// index 0 passes 10 and stops at 20, which gives {1, 2, 2}. A start close to the answer keeps the
// walk short.
MQStatsIndexBracket MQStatsDataSerie::indexForXVal(double x, int64_t from) const
{
    const int64_t n = m_dataPoints.size();
    if (n == 0)
        return {-1, -1, 0};
    // One point encloses every x; the walk below needs two.
    if (n == 1)
        return {0, 0, 0};
    // A start outside the list is moved to the nearest end, so a stale index from an earlier
    // search does no harm.
    const int64_t start = std::clamp<int64_t>(from, 0, n - 1);
    const auto xAt = [this](int64_t index) { return m_dataPoints[index]->x_data(); };
    if (std::fabs(xAt(start) - x) < 1e-10)
        return {start, start, 0};

    const int64_t direction = xAt(start) > x ? -1 : 1;
    // Used when the walk runs off the list without passing x: the outermost pair on that side is
    // answered. With 0, 10, 20, 30 and x 35 that is indices 2 and 3.
    int64_t first = direction < 0 ? 0 : n - 2;
    int64_t second = first + 1;
    int64_t steps = 0;
    for (int64_t previous = start, current = start + direction; current >= 0 && current < n;
         previous = current, current += direction) {
        ++steps;
        // The comparison is strict, so a point exactly at x does not stop the walk; the next one
        // does, and the tests after the loop then recognise the hit.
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

bool MQStatsDataSerie::isEqualToSerie(const MQStatsDataSerie& other) const
{
    if (count() != other.count())
        return false;
    // Points are paired by index, so the same points in another order are not equal. The count
    // test above keeps the index valid in both lists.
    for (qsizetype i = 0; i < count(); ++i) {
        if (!m_dataPoints[i]->isEqualToPoint(*other.m_dataPoints[i]))
            return false;
    }
    return true;
}

// Pairs the series by index, not by x, and drops what lies beyond the shorter one. If the other
// series' y values are 0, 2, 0, only this series' point 1 is kept, as the same object.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::filterForNonZeroIn(const MQStatsDataSerie& other) const
{
    auto filtered = std::make_shared<MQStatsDataSerie>();
    const qsizetype common = std::min(count(), other.count());
    for (qsizetype i = 0; i < common; ++i) {
        if (std::fabs(other.m_dataPoints[i]->y_data()) > 1e-7)
            filtered->m_dataPoints.append(m_dataPoints[i]);
    }
    return filtered;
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

QString MQStatsDataSerie::summary(QString (MQStatsDataPoint::*describe)() const) const
{
    QString text = Formatter::format("DataSerie(%d points)\n", static_cast<long long>(count()));
    for (qsizetype i = 0; i < std::min<qsizetype>(count(), kDescribedPoints); ++i)
        text += pointLine(i, (*m_dataPoints[i].*describe)());
    // Five points are printed in full and six as well; from seven on, dots stand for the points
    // between the fifth and the last.
    if (count() > kDescribedPoints) {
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

// Merges like the merge step of a sort, pairing points with the same x. With A (1, 2), (3, 4) and
// B (1, 5), (2, 1), a sum gives (1, 7), (2, 1), (3, 4) and a product only (1, 10). The results are
// plain points, so z values and the no-value kind are not carried over.
std::shared_ptr<MQStatsDataSerie> MQStatsDataSerie::operate(int code, const MQStatsDataSerie& other) const
{
    auto result = std::make_shared<MQStatsDataSerie>();
    const qsizetype countA = count();
    const qsizetype countB = other.count();
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype rounds = 0;
    std::optional<double> lastX;
    const auto append = [&](const std::shared_ptr<MQStatsDataPoint>& point) {
        result->m_dataPoints.append(point);
        lastX = point->x_data();
    };
    // Every round uses up a point of at least one series, so countA + countB rounds suffice for
    // both.
    while ((i < countA || j < countB) && rounds < countA + countB) {
        ++rounds;
        const MQStatsDataPoint* a = i < countA ? m_dataPoints[i].get() : nullptr;
        const MQStatsDataPoint* b = j < countB ? other.m_dataPoints[j].get() : nullptr;
        if (a && b && std::fabs(a->x_data() - b->x_data()) < kSameX) {
            // A pair whose x does not lie beyond the last appended one is used up without a
            // result, so repeated x values do not yield repeated pairs.
            if (!lastX || a->x_data() > *lastX) {
                std::shared_ptr<MQStatsDataPoint> combined = MQStatsDataPoint::dataPointWithX(a->x_data(), a->y_data());
                switch (code) {
                case kOperateSum: combined->addPoint(*b); break;
                case kOperateMax: combined->setToMax(*b); break;
                case kOperateMin: combined->setToMin(*b); break;
                case kOperateProduct: combined->multiplyPoint(*b); break;
                // With an unknown code, the pair keeps the value of this series.
                default: break;
                }
                append(combined);
            }
            ++i;
            ++j;
            continue;
        }
        // Once one series is used up, the rest comes from the other; until then the smaller x goes
        // first, which keeps the result in x order.
        const bool takeA = a && (!b || a->x_data() <= b->x_data());
        const MQStatsDataPoint& single = takeA ? *a : *b;
        if (takeA)
            ++i;
        else
            ++j;
        // A product needs both values.
        if (code != kOperateProduct)
            append(MQStatsDataPoint::dataPointWithX(single.x_data(), single.y_data()));
    }
    if (rounds == countA + countB && countB > 0)
        DXLogWarn("hit safeguard %d x %d -> %d points", static_cast<long long>(countA), static_cast<long long>(countB),
                  static_cast<long long>(rounds));
    return result;
}

void MQStatsDataSerie::reduceToCommonInterval(const std::shared_ptr<MQStatsDataSerie>& first,
                                              const std::shared_ptr<MQStatsDataSerie>& second)
{
    // Both ranges are taken before any point is removed, so trimming the first series cannot alter
    // the limits for the second.
    const MQStatsRange a = first ? first->range() : MQStatsRange();
    const MQStatsRange b = second ? second->range() : MQStatsRange();
    // Extents 0 to 10 and 5 to 20 share 5 to 10. Extents that do not meet, such as 0 to 1 and 5 to
    // 6, give low 5 above high 1, and both series end up empty.
    const double low = std::max(a.x_min, b.x_min);
    const double high = std::min(a.x_max, b.x_max);
    for (MQStatsDataSerie* serie : {first.get(), second.get()}) {
        if (!serie)
            continue;
        serie->m_dataPoints.removeIf([low, high](const std::shared_ptr<MQStatsDataPoint>& point) {
            // Written as a negated "inside" test so that a point whose x is not a number is
            // removed as well.
            return !(point->x_data() >= low && point->x_data() <= high);
        });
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
    // The walk below needs both lists in x order; sorting copies leaves the series untouched until
    // the results are stored.
    const MQStatsDataPoints a = sortedByX(first->m_dataPoints);
    const MQStatsDataPoints b = sortedByX(second->m_dataPoints);
    MQStatsDataPoints keptA;
    MQStatsDataPoints keptB;
    qsizetype i = 0;
    qsizetype j = 0;
    while (j < b.size() && i < a.size()) {
        const double xa = a[i]->x_data();
        const double xb = b[j]->x_data();
        // Each match uses up one point on both sides, so the kept lists have equal length and pair
        // up by index. With x values 1, 1, 2 against 1, 2, the second 1 finds no partner and is
        // dropped.
        if (std::fabs(xa - xb) < kSameX) {
            keptA.append(a[i++]);
            keptB.append(b[j++]);
        } else if (xa < xb) {
            ++i;
        } else {
            // An x that is not a number also ends up here, since both tests fail for it; the walk
            // still advances and such a point is never matched.
            ++j;
        }
    }
    first->m_dataPoints = keptA;
    second->m_dataPoints = keptB;
}
