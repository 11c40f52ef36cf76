// The calendar-period operations of MQStatsDataSerie: per-period cumulative
// series, the overlay of periods, and per-period statistics. Periods come
// from MQStatsDateBuckets, or from the calendar's own years, months and weeks.

#include "MQStatsDataSerie.h"

#include "MQStatsCompensatedSum.h"
#include "MQStatsDateBuckets.h"

#include "DXLCLLogFile.h"
#include "GregorianCalendar.h"

#include <cmath>

namespace {

using SerieMap = QMap<double, std::shared_ptr<MQStatsDataSerie>>;

std::shared_ptr<GregorianCalendar> calendarOrCurrent(const std::shared_ptr<GregorianCalendar>& calendar)
{
    return calendar ? calendar : GregorianCalendar::currentCalendar();
}

std::shared_ptr<MQStatsDataSerie>& serieFor(SerieMap& series, double key)
{
    std::shared_ptr<MQStatsDataSerie>& serie = series[key];
    if (!serie)
        serie = std::make_shared<MQStatsDataSerie>();
    return serie;
}

// The statistics of one period. With values far from 0 and close together, such
// as time stamps, the textbook n·Σy² − (Σy)² cancels to noise or below zero; the
// spread is kept instead as Welford's running sum of squared deviations (never
// negative), over the values shifted by the period's first one so that the
// deviations keep their digits.
class PeriodAccumulator {
public:
    PeriodAccumulator(double start, double firstValue)
        : m_start(start)
        , m_shift(firstValue)
        , m_max(firstValue)
        , m_min(firstValue)
    {
    }

    void add(double y)
    {
        m_sum.add(y);
        m_count += 1;
        const double shifted = y - m_shift;
        const double delta = shifted - m_shiftedMean;
        m_shiftedMean += delta / m_count;
        m_squaredDeviations += delta * (shifted - m_shiftedMean);
        // A value that is not a number, even the first, ranks below and above none.
        m_max = std::fmax(m_max, y);
        m_min = std::fmin(m_min, y);
    }

    // One point per statistic, dated at the period start; one value gives a std of 0 / 0.
    void appendTo(QMap<QString, std::shared_ptr<MQStatsDataSerie>>& results) const
    {
        results[QStringLiteral("sum")]->addDataPointWithX(m_start, m_sum.value());
        results[QStringLiteral("count")]->addDataPointWithX(m_start, m_count);
        results[QStringLiteral("average")]->addDataPointWithX(m_start, m_sum.value() / m_count);
        results[QStringLiteral("max")]->addDataPointWithX(m_start, m_max);
        results[QStringLiteral("min")]->addDataPointWithX(m_start, m_min);
        results[QStringLiteral("std")]->addDataPointWithX(m_start, std::sqrt(m_squaredDeviations / (m_count - 1)));
    }

private:
    double m_start;
    double m_shift;
    MQStatsCompensatedSum m_sum;
    double m_count = 0;
    double m_shiftedMean = 0;
    double m_squaredDeviations = 0;
    double m_max;
    double m_min;
};

}

std::optional<SerieMap> MQStatsDataSerie::xyCumulativeRescaledByCalendarUnit(
    uint64_t calendarUnit, const MQStatsDataSerie& timeSerie, const std::shared_ptr<GregorianCalendar>& calendar) const
{
    if (count() != timeSerie.count())
        return std::nullopt;
    const std::shared_ptr<GregorianCalendar> periods = calendarOrCurrent(calendar);
    SerieMap collected;
    qsizetype outside = 0;
    const std::shared_ptr<const Values> times = timeSerie.coordinates();
    for (qsizetype i = 0; i < count(); ++i) {
        const std::optional<double> start = periods->startOfUnit(calendarUnit, times->x[static_cast<std::size_t>(i)]);
        if (!start) {
            ++outside;
            continue;
        }
        serieFor(collected, *start)->addDataPoint(dataPointAtIndex(i));
    }
    if (outside > 0)
        DXLogError("%d dates without a calendar period of unit %d, left out", static_cast<long long>(outside),
                   calendarUnit);
    SerieMap result;
    for (auto entry = collected.cbegin(); entry != collected.cend(); ++entry)
        result.insert(entry.key(), entry.value()->xyCumulativeValue());
    return result;
}

SerieMap MQStatsDataSerie::rescaleWithinCalendarUnit(uint64_t calendarUnit, bool merged,
                                                     std::optional<double> referenceDate,
                                                     const std::shared_ptr<GregorianCalendar>& calendar) const
{
    const std::shared_ptr<MQStatsDataSerie> sorted = sortedCopy();
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(calendarUnit, referenceDate, calendar);
    SerieMap result;
    std::optional<double> mergedKey;
    for (const MQStatsDataPoint* point : sorted->m_dataPoints) {
        const double date = point->date();
        bucket->bucket(date);
        // A date the calendar cannot place has no period to be measured from.
        if (!bucket->contains(date))
            continue;
        if (!mergedKey)
            mergedKey = date;
        const double key = merged ? *mergedKey : *bucket->bucketStart();
        serieFor(result, key)->addDataPointWithX(date - *bucket->bucketStart(), point->y_data());
    }
    return result;
}

QMap<QString, std::shared_ptr<MQStatsDataSerie>> MQStatsDataSerie::aggregatedStatsByCalendarUnit(
    uint64_t calendarUnit, std::optional<double> referenceDate,
    const std::shared_ptr<GregorianCalendar>& calendar) const
{
    QMap<QString, std::shared_ptr<MQStatsDataSerie>> results;
    for (const char* name : {"sum", "count", "average", "max", "min", "std"})
        results.insert(QString::fromLatin1(name), std::make_shared<MQStatsDataSerie>());
    const std::shared_ptr<MQStatsDataSerie> sorted = sortedCopy();
    const auto bucket = MQStatsDateBuckets::statsDateBucketFor(calendarUnit, referenceDate, calendar);
    std::optional<PeriodAccumulator> period;
    for (const MQStatsDataPoint* point : sorted->m_dataPoints) {
        const double date = point->date();
        const bool moved = bucket->bucket(date);
        if (!bucket->contains(date))
            continue;
        if (!period) {
            // The first date is bucketed twice: a date exactly at the reference opens the
            // period that ends there, and the second call moves on to the period it starts.
            bucket->bucket(date);
            period.emplace(*bucket->bucketStart(), point->y_data());
        } else if (moved) {
            period->appendTo(results);
            period.emplace(*bucket->bucketStart(), point->y_data());
        }
        period->add(point->y_data());
    }
    if (period)
        period->appendTo(results);
    return results;
}
