#pragma once

#include "MQStatsDataPoint.h"
#include "MQStatsDataPointStorage.h"
#include "MQStatsIndexBracket.h"
#include "MQStatsRange.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class GregorianCalendar;
class KeyedArchiver;
class KeyedUnarchiver;
class MQStatsLinearFunction;

// An ordered list of (x, y) points, with x a time stamp (seconds since
// 2001-01-01 00:00:00 UTC) or any other abscissa, and the analyses made on
// it. Points are held by reference: series made from another series' points
// (sorted copies, selections, trims) share them, and computed values always
// live in new points. Operations that answer a series answer a new one and
// leave the receiver's list alone, except the sorts, the additions, the
// in-place reductions and the resampling operations, which sort the receiver
// by x first. "Nothing" is a null pointer.
//
// The points a series makes live in blocks of its MQStatsDataPointStorage (an
// operation's result is one block); the series lists them by address and hands
// them out as shared pointers that keep their block alive. Operations that only
// read take the x and y values as two contiguous arrays, copied once and kept
// until the list or any point changes.
//
// No locks: a series and its points are used from one thread at a time.
class MQStatsDataSerie {
public:
    // Walks the points as shared pointers.
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::shared_ptr<MQStatsDataPoint>;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = std::shared_ptr<MQStatsDataPoint>;

        const_iterator() = default;
        const_iterator(const MQStatsDataSerie* serie, qsizetype index)
            : m_serie(serie)
            , m_index(index)
        {
        }
        std::shared_ptr<MQStatsDataPoint> operator*() const { return m_serie->dataPointAtIndex(m_index); }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const MQStatsDataSerie* m_serie = nullptr;
        qsizetype m_index = 0;
    };

    // Operation codes of operate.
    static constexpr int kOperateSum = 0;
    static constexpr int kOperateMax = 1;
    static constexpr int kOperateMin = 2;
    static constexpr int kOperateProduct = 3;
    // Selectors of movingBestByUnitOf.
    static constexpr int32_t kSelectMax = 0;
    static constexpr int32_t kSelectMin = 1;
    // Resampling never makes more buckets than this.
    static constexpr uint64_t kMaxBuckets = 28800;

    MQStatsDataSerie();
    // One point per date and value, for as long as both lists have one.
    MQStatsDataSerie(const QList<double>& dates, const QList<double>& values);

    static std::shared_ptr<MQStatsDataSerie> dataSerieWithPoints(const MQStatsDataPoints& points);
    // The pairs (element 2k, element 2k + 1); an odd last number is ignored.
    static std::shared_ptr<MQStatsDataSerie> dataSerieWithArrayOfDouble(const QList<double>& numbers);

    // The archive form: "version" 1 and "dataPoints", each point of its own kind.
    // Nothing when the archive is damaged.
    static std::shared_ptr<MQStatsDataSerie> dataSerieWithCoder(const KeyedUnarchiver& coder);
    void encodeWithCoder(KeyedArchiver& coder) const;

    // Each appends one point at the end, without sorting.
    void addDataPointWithDate(double date, double value) { makePoint<MQStatsDataPoint>(date, value); }
    void addDataPointWithDate(double date, std::optional<double> since, double value)
    {
        makePoint<MQStatsDataPoint>(since ? date - *since : date, value);
    }
    [[gnu::always_inline]] void addDataPointWithX(double x, double y) { makePoint<MQStatsDataPoint>(x, y); }
    [[gnu::always_inline]] void addDataPointWithX(double x, double y, double z)
    {
        makePoint<MQStatsDataPointMulti>(x, y, z);
    }
    void addDataPointNoValueWithX(double x) { makePoint<MQStatsDataPointNoValue>(x, 0.0); }
    void addDataPoint(const std::shared_ptr<MQStatsDataPoint>& point);
    void removeAllPoints();

    // In place; the order of points with equal keys is not specified.
    void sortByDate();
    void sortByX();
    void sortByReverseDate();
    void sortByValue();

    qsizetype count() const { return m_dataPoints.size(); }
    // index must be below count().
    std::shared_ptr<MQStatsDataPoint> dataPointAtIndex(qsizetype index) const;
    MQStatsDataPoints dataPoints() const;
    void setDataPoints(const MQStatsDataPoints& points);
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count()}; }

    // All zero for an empty series.
    MQStatsRange range() const;
    // The first point with the greatest (smallest) y; nothing when empty.
    std::shared_ptr<MQStatsDataPoint> max() const;
    std::shared_ptr<MQStatsDataPoint> min() const;
    // The neighbours of x in a series sorted by x, searched by walking from a start index.
    MQStatsIndexBracket indexForXVal(double x, int64_t from) const;
    bool isEqualToSerie(const MQStatsDataSerie& other) const;
    // This series' point i wherever the other series' point i is not zero.
    std::shared_ptr<MQStatsDataSerie> filterForNonZeroIn(const MQStatsDataSerie& other) const;

    QString description() const;
    QString descriptionAllPoints() const;
    QString descriptionWithDate() const;
    QString asCSVString(bool withDates) const;

    // Merges two series sorted by x point by point (codes kOperate...).
    std::shared_ptr<MQStatsDataSerie> operate(int code, const MQStatsDataSerie& other) const;
    // Both keep only their points inside the x interval the two have in common.
    static void reduceToCommonInterval(const std::shared_ptr<MQStatsDataSerie>& first,
                                       const std::shared_ptr<MQStatsDataSerie>& second);
    // Both keep only the points whose x the other also has, sorted by x.
    static void reduceToCommonRange(const std::shared_ptr<MQStatsDataSerie>& first,
                                    const std::shared_ptr<MQStatsDataSerie>& second);

    // Summary statistics; each answers new points dated at the first point's x.
    std::shared_ptr<MQStatsDataSerie> sum() const;
    std::shared_ptr<MQStatsDataSerie> average() const;
    std::shared_ptr<MQStatsDataSerie> sumAndDivideByCount(bool divide) const;
    // (x, mean) then (x, sample standard deviation); nothing below two points.
    std::shared_ptr<MQStatsDataSerie> standardDeviation() const;
    std::shared_ptr<MQStatsDataSerie> normalizedSerie(double mean, double std) const;
    // (x, area), (x, total x), (x, peak); nothing below three points.
    std::shared_ptr<MQStatsDataSerie> areaForMaxDx(double maxDx) const;
    std::shared_ptr<MQStatsDataSerie> quantiles(uint64_t count) const;
    std::shared_ptr<MQStatsDataSerie> histogramWith(uint64_t bins);

    // Moving windows.
    std::shared_ptr<MQStatsDataSerie> movingAverage(uint64_t numberOfPoints) const;
    std::shared_ptr<MQStatsDataSerie> movingAverageOrSumForUnit(double unit, bool average) const;
    std::shared_ptr<MQStatsDataSerie> movingAverageForUnit(double unit) const;
    std::shared_ptr<MQStatsDataSerie> movingSumForUnit(double unit) const;
    std::shared_ptr<MQStatsDataSerie> movingAverageOrSumOf(const MQStatsDataSerie& other, double unit, double offset,
                                                           bool average) const;

    // Counts and bands.
    std::shared_ptr<MQStatsDataSerie> countByXInterval(double interval, double xMax) const;
    // How much x each band of the bucket series (label x, threshold y) received; nothing for
    // a bucket series that decreases.
    std::shared_ptr<MQStatsDataSerie> bucketWith(const MQStatsDataSerie& buckets) const;
    std::shared_ptr<MQStatsDataSerie> cumulativeValue() const;
    std::shared_ptr<MQStatsDataSerie> xyCumulativeValue() const;

    // Calendar periods (unit codes year 4, month 8, week of year 8192); keys are period starts.
    std::optional<QMap<double, std::shared_ptr<MQStatsDataSerie>>> xyCumulativeRescaledByCalendarUnit(
        uint64_t calendarUnit, const MQStatsDataSerie& timeSerie,
        const std::shared_ptr<GregorianCalendar>& calendar) const;
    QMap<double, std::shared_ptr<MQStatsDataSerie>> rescaleWithinCalendarUnit(
        uint64_t calendarUnit, bool merged, std::optional<double> referenceDate,
        const std::shared_ptr<GregorianCalendar>& calendar) const;
    // "sum", "count", "average", "max", "min" and "std", one point per period.
    QMap<QString, std::shared_ptr<MQStatsDataSerie>> aggregatedStatsByCalendarUnit(
        uint64_t calendarUnit, std::optional<double> referenceDate,
        const std::shared_ptr<GregorianCalendar>& calendar) const;

    // Resampling onto buckets of a fixed x width from the first point's x, the
    // series read as a step function. fill adds into the buckets it is given
    // (the caller zeroes them) and expects the series sorted by x. An x that is
    // not finite has no bucket: such a series is refused with an error.
    void fill(std::span<double> into, double unit, int32_t fillMethod) const;
    std::shared_ptr<MQStatsDataSerie> filledSerieForUnit(double unit, int32_t fillMethod);
    std::shared_ptr<MQStatsDataSerie> summedSerieByUnit(double unit, int32_t fillMethod);
    // For every window length, the best mean of that many consecutive buckets, as
    // multi points (x the window's length, y its mean, z where it starts).
    std::shared_ptr<MQStatsDataSerie> movingBestByUnitOf(double unit, int32_t fillMethod, int32_t select);

    // The least-squares line through the finite points; nothing when empty.
    std::shared_ptr<MQStatsLinearFunction> regression() const;

private:
    // The point whose y is best by the comparison (the first of equals), null for an empty series.
    template <typename Better>
    std::shared_ptr<MQStatsDataPoint> pointOfBestY(Better better) const;
    // The coordinates of the points in list order, as of a count of point changes.
    struct Values {
        std::vector<double> x;
        std::vector<double> y;
        bool sortedByX = true;
        // No y is infinite or not a number.
        bool finiteY = true;
        uint64_t changes = 0;
    };

    // The header, the first five points and the last one, each described by the given operation.
    QString summary(QString (MQStatsDataPoint::*describe)() const) const;

    std::shared_ptr<const Values> coordinates() const;
    // The coordinates in x order (a stable sort): coordinates() when the list is in x order.
    std::shared_ptr<const Values> coordinatesByX() const;
    // A series holding the same points, sorted by x.
    std::shared_ptr<MQStatsDataSerie> sortedCopy() const;
    // Whether every x is finite, as resampling needs; an error is logged when not.
    bool resamplableX() const;
    // A series holding the given points, all of them points of this one.
    std::shared_ptr<MQStatsDataSerie> withPoints(const QList<MQStatsDataPoint*>& points) const;

    // Inline, so that an operation making a million points keeps its own values in registers.
    template <typename Point, typename... Args>
    [[gnu::always_inline]] void makePoint(Args&&... args)
    {
        m_dataPoints.append(m_storage.make<Point>(std::forward<Args>(args)...));
        m_values.reset();
    }
    // Appends up to count points of one kind, made in one block by make(block),
    // which calls block.make(...) for each point in order.
    template <typename Point, typename Make>
    void makePoints(std::size_t count, const Make& make)
    {
        MQStatsDataPointBlock<Point>& block = m_storage.makeBlock<Point>(count);
        make(block);
        const qsizetype before = m_dataPoints.size();
        m_dataPoints.resize(before + static_cast<qsizetype>(block.size()));
        MQStatsDataPoint** listed = m_dataPoints.data() + before;
        for (std::size_t i = 0; i < block.size(); ++i)
            listed[i] = block.at(i);
        changedList();
    }
    // Room for this many more points made by makePoint in one block.
    void reservePoints(qsizetype count);
    void changedList() { m_values.reset(); }

    QList<MQStatsDataPoint*> m_dataPoints;
    MQStatsDataPointStorage m_storage;
    mutable std::shared_ptr<const Values> m_values;
};
