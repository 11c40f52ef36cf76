/*
 * Screens a series point by point against optional bounds and a steepness limit, building a new
 * series from what passes. The variant with units converts copies to the filter's unit, runs the
 * plain filter on them and converts the survivors back.
 */
#include "MQStatsDataSerieFilter.h"

#include "MQStatsDataSerie.h"
#include "MQStatsDataSerieWithUnit.h"

#include <cmath>
#include <limits>

std::shared_ptr<MQStatsDataSerie> MQStatsDataSerieFilter::filteredSerieFrom(const MQStatsDataSerie& serie) const
{
    auto filtered = std::make_shared<MQStatsDataSerie>();
    const MQStatsDataPoint* previous = nullptr;
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie) {
        const double dt = previous ? point->x_data() - previous->x_data() : 0;
        const bool untested = m_ignore_dt != 0 && dt >= m_ignore_dt;
        // The gap exemption skips the bounds too: with m_ignore_dt 10, a point 10 after its
        // predecessor passes whatever its value. The first point has dt 0 and meets only the
        // bounds.
        if (untested || !rejects(previous ? previous->y_data() : 0, point->y_data(), dt, previous != nullptr))
            filtered->addDataPointWithDate(point->x_data(), point->y_data());
        // Advances past rejected points as well, so after a spike the return to normal is measured
        // from the spike and can be dropped too.
        previous = point.get();
    }
    return filtered;
}

std::shared_ptr<MQStatsDataSerieWithUnit> MQStatsDataSerieFilter::filteredSerieWithUnitFrom(
    const MQStatsDataSerieWithUnit& serie) const
{
    // The conversion works in place: it must reach copies, never the input's shared points.
    auto copies = std::make_shared<MQStatsDataSerie>();
    for (const std::shared_ptr<MQStatsDataPoint>& point : serie)
        copies->addDataPoint(point->copy());
    auto working = MQStatsDataSerieWithUnit::dataSerieWithUnit(serie.unit(), copies);
    if (m_unit)
        working->convertToUnit(m_unit);
    // Reads the converted values through copies, whose points working shares.
    auto filtered = MQStatsDataSerieWithUnit::dataSerieWithUnit(working->unit(), filteredSerieFrom(*copies));
    filtered->convertToUnit(serie.unit());
    return filtered;
}

bool MQStatsDataSerieFilter::rejects(double previousY, double y, double dt, bool hasPrevious) const
{
    // Either end suffices: with threshold 5, a drop from 8 to 2 is still tested.
    const bool steepnessApplies = m_filterHighAcceleration && hasPrevious &&
                                  (y > m_maxAccelerationSpeedThreshold || previousY > m_maxAccelerationSpeedThreshold);
    return (steepnessApplies && tooSteep(previousY, y, dt)) || (m_filterMaxValue && y > m_maxValue) ||
           (m_filterMinValue && y < m_minValue);
}

bool MQStatsDataSerieFilter::tooSteep(double previousY, double y, double dt) const
{
    const double dy = y - previousY;
    // At one x any change is infinitely steep; the quotient would be not a number for no change.
    if (dt == 0)
        return dy != 0 && std::numeric_limits<double>::infinity() > m_maxAcceleration;
    // The limit itself passes: 2 to 8 over dt 3 gives 2, rejected only if m_maxAcceleration is
    // below 2.
    return std::fabs(dy / dt) > m_maxAcceleration;
}
