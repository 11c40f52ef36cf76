#pragma once

#include "MQStatsDataSerie.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class KeyedArchiver;
class KeyedUnarchiver;
class MQNumberWithUnit;
class MQUnit;

// A data series with the unit of its y values and, optionally, of its x
// values (none for dated series). The series is shared, not copied, and
// conversions change its points in place, so every series holding the same
// point objects sees the converted values. A conversion whose value is not a
// finite number writes the last value written for that coordinate in the same
// pass instead (0 for the first point): such values never enter a series.
//
// Create with std::make_shared: dataSerieConvertedToUnit answers the receiver
// itself where no conversion is needed.
class MQStatsDataSerieWithUnit : public std::enable_shared_from_this<MQStatsDataSerieWithUnit> {
public:
    // A null series stands for an empty one.
    MQStatsDataSerieWithUnit(const std::shared_ptr<MQUnit>& unit, const std::shared_ptr<MQStatsDataSerie>& serie);

    static std::shared_ptr<MQStatsDataSerieWithUnit> dataSerieWithUnit(const std::shared_ptr<MQUnit>& unit);
    static std::shared_ptr<MQStatsDataSerieWithUnit> dataSerieWithUnit(const std::shared_ptr<MQUnit>& unit,
                                                                       const std::shared_ptr<MQStatsDataSerie>& serie);

    // The series under "serie" and the y unit's key under "unit" (the x unit is not kept).
    // Nothing when the series cannot be read; an unregistered unit key reads as no unit.
    static std::shared_ptr<MQStatsDataSerieWithUnit> dataSerieWithCoder(const KeyedUnarchiver& coder);
    void encodeWithCoder(KeyedArchiver& coder) const;

    const std::shared_ptr<MQStatsDataSerie>& serie() const { return m_serie; }
    void setSerie(const std::shared_ptr<MQStatsDataSerie>& serie);
    const std::shared_ptr<MQUnit>& unit() const { return m_unit; }
    void setUnit(const std::shared_ptr<MQUnit>& unit) { m_unit = unit; }
    const std::shared_ptr<MQUnit>& xUnit() const { return m_xUnit; }
    void setXUnit(const std::shared_ptr<MQUnit>& unit) { m_xUnit = unit; }

    // The receiver itself when it is in that unit already; new points in the unit (and no x
    // unit) when its unit converts to it; nothing otherwise.
    std::shared_ptr<MQStatsDataSerieWithUnit> dataSerieConvertedToUnit(const std::shared_ptr<MQUnit>& unit);
    // In place; each coordinate converts only where its current unit converts to the new one.
    void convertToUnit(const std::shared_ptr<MQUnit>& unit, const std::shared_ptr<MQUnit>& xUnit);
    void convertToUnit(const std::shared_ptr<MQUnit>& unit);
    // To the unit to show this unit's values together with the other unit's.
    void convertToCommonUnitWith(const std::shared_ptr<MQUnit>& unit);
    void convertToGlobalSystem();

    // Both bring the series to the common unit with the number's unit first, then append the
    // number's value in the series' unit: at the date unless the value is not finite, at x always.
    void addNumberWithUnitForDate(const MQNumberWithUnit& number, double date);
    void addNumberWithUnitForX(const MQNumberWithUnit& number, double x);

    QString description() const;

    qsizetype count() const { return m_serie->count(); }
    // index must be below count().
    std::shared_ptr<MQStatsDataPoint> dataPointAtIndex(qsizetype index) const;
    MQStatsDataSerie::const_iterator begin() const { return m_serie->begin(); }
    MQStatsDataSerie::const_iterator end() const { return m_serie->end(); }

    // The series statistics with the units carried over; nothing where the statistic answers
    // nothing. The histogram and the resamplings sort the series by x first, as theirs do.
    std::shared_ptr<MQStatsDataSerieWithUnit> movingAverage(uint64_t numberOfPoints) const;
    std::shared_ptr<MQStatsDataSerieWithUnit> histogramWith(uint64_t bins);
    std::shared_ptr<MQStatsDataSerieWithUnit> summedBy(double unit);
    std::shared_ptr<MQStatsDataSerieWithUnit> filledForUnit(double unit);
    std::shared_ptr<MQStatsDataSerieWithUnit> cumulative() const;
    std::shared_ptr<MQStatsDataSerieWithUnit> filterForNonZeroIn(const MQStatsDataSerie& other) const;
    // The x received by each band of the bucket series, taken in this series' unit; empty when
    // the buckets cannot be brought to it. Both units of the result are this series' y unit.
    std::shared_ptr<MQStatsDataSerieWithUnit> bucketWith(const MQStatsDataSerieWithUnit& buckets) const;

    // Brings both to their common unit, then keeps in both only the points whose x the other has.
    static void reduceToCommonRange(const std::shared_ptr<MQStatsDataSerieWithUnit>& first,
                                    const std::shared_ptr<MQStatsDataSerieWithUnit>& second);

private:
    std::shared_ptr<MQStatsDataSerieWithUnit> withUnits(const std::shared_ptr<MQStatsDataSerie>& serie,
                                                        const std::shared_ptr<MQUnit>& xUnit) const;
    bool isInUnit(const std::shared_ptr<MQUnit>& unit) const;
    bool convertsTo(const std::shared_ptr<MQUnit>& unit) const;
    // New points with the y values in the unit, which this series' unit converts to.
    std::shared_ptr<MQStatsDataSerie> pointsConvertedTo(const std::shared_ptr<MQUnit>& unit) const;
    // The number in this series' unit, after bringing the series to their
    // common unit; nothing, with an error logged, for a unit it cannot take.
    std::optional<double> valueInOwnUnit(const MQNumberWithUnit& number);

    std::shared_ptr<MQStatsDataSerie> m_serie;
    std::shared_ptr<MQUnit> m_unit;
    std::shared_ptr<MQUnit> m_xUnit;
};
