#pragma once

#include <memory>

class MQStatsDataSerie;
class MQStatsDataSerieWithUnit;
class MQUnit;

// Removes implausible points from a dated series: values above or below
// bounds, and points reached by a change steeper than allowed. Each point is
// judged against the point just before it in the input, kept or not; a point
// that comes at least ignore_dt after that one (when ignore_dt is not 0)
// passes untested. Two points at the same x with different values are an
// infinitely steep change; with the same value, none.
class MQStatsDataSerieFilter {
public:
    // New points for the points that pass, in order.
    std::shared_ptr<MQStatsDataSerie> filteredSerieFrom(const MQStatsDataSerie& serie) const;
    // Filters a copy of the points in the filter's unit (when it has one); the result is in the
    // input's y unit with no x unit, and the input is left as it was.
    std::shared_ptr<MQStatsDataSerieWithUnit> filteredSerieWithUnitFrom(const MQStatsDataSerieWithUnit& serie) const;

    bool filterMaxValue() const { return m_filterMaxValue; }
    void setFilterMaxValue(bool filter) { m_filterMaxValue = filter; }
    bool filterMinValue() const { return m_filterMinValue; }
    void setFilterMinValue(bool filter) { m_filterMinValue = filter; }
    bool filterHighAcceleration() const { return m_filterHighAcceleration; }
    void setFilterHighAcceleration(bool filter) { m_filterHighAcceleration = filter; }
    double maxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }
    double minValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    // The largest allowed |Δy / Δx| between consecutive points.
    double maxAcceleration() const { return m_maxAcceleration; }
    void setMaxAcceleration(double value) { m_maxAcceleration = value; }
    // The steepness test applies only where one of the two values is above this.
    double maxAccelerationSpeedThreshold() const { return m_maxAccelerationSpeedThreshold; }
    void setMaxAccelerationSpeedThreshold(double value) { m_maxAccelerationSpeedThreshold = value; }
    double ignore_dt() const { return m_ignore_dt; }
    void setIgnore_dt(double dt) { m_ignore_dt = dt; }
    // The unit of the thresholds.
    const std::shared_ptr<MQUnit>& unit() const { return m_unit; }
    void setUnit(const std::shared_ptr<MQUnit>& unit) { m_unit = unit; }

private:
    bool rejects(double previousY, double y, double dt, bool hasPrevious) const;
    bool tooSteep(double previousY, double y, double dt) const;

    bool m_filterMaxValue = false;
    bool m_filterMinValue = false;
    bool m_filterHighAcceleration = false;
    double m_maxValue = 0;
    double m_minValue = 0;
    double m_maxAcceleration = 0;
    double m_maxAccelerationSpeedThreshold = 0;
    double m_ignore_dt = 0;
    std::shared_ptr<MQUnit> m_unit;
};
