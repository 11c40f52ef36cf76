#pragma once

#include "MQStatsDataPoint.h"

// A place on the x axis where nothing was measured; its y is 0.
class MQStatsDataPointNoValue : public MQStatsDataPoint {
public:
    using MQStatsDataPoint::MQStatsDataPoint;

    static std::shared_ptr<MQStatsDataPointNoValue> dataPointWithDate(double date, double value);
    static std::shared_ptr<MQStatsDataPointNoValue> dataPointWithX(double x);

    std::shared_ptr<MQStatsDataPoint> copy() const override;

protected:
    QString className() const override;
};
