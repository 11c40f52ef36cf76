/*
 * Extends the basic point with a z that travels through archives and copies but takes no part in
 * the base class's arithmetic or comparison.
 */
#pragma once

#include "MQStatsDataPoint.h"

// A point that carries a second value, z (for a best window: where it starts).
class MQStatsDataPointMulti : public MQStatsDataPoint {
public:
    MQStatsDataPointMulti() = default;
    MQStatsDataPointMulti(double x, double y, double z)
        : MQStatsDataPoint(x, y)
        , m_z(z)
    {
    }

    static std::shared_ptr<MQStatsDataPointMulti> dataPointWithDate(double date, double value);
    static std::shared_ptr<MQStatsDataPointMulti> dataPointWithDate(double date, double y, double z);
    static std::shared_ptr<MQStatsDataPointMulti> dataPointWithX(double x, double y, double z);

    void encodeWithCoder(KeyedArchiver& coder) const override;
    std::shared_ptr<MQStatsDataPoint> copy() const override;

    double z_data() const { return m_z; }
    // Does not move the change count, which covers x and y.
    void setZ_data(double z) { m_z = z; }

protected:
    // Must match the name dataPointWithCoder looks for.
    QString className() const override;

private:
    double m_z = 0;
};
