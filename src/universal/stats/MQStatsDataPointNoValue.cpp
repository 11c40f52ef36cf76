/*
 * Makes points marked as unmeasured by their class alone, which copy and className preserve.
 */
#include "MQStatsDataPointNoValue.h"

std::shared_ptr<MQStatsDataPointNoValue> MQStatsDataPointNoValue::dataPointWithDate(double date, double value)
{
    return std::make_shared<MQStatsDataPointNoValue>(date, value);
}

std::shared_ptr<MQStatsDataPointNoValue> MQStatsDataPointNoValue::dataPointWithX(double x)
{
    // This 0 still counts in a series' range, max and min, which ignore the kind.
    return std::make_shared<MQStatsDataPointNoValue>(x, 0.0);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPointNoValue::copy() const
{
    return std::make_shared<MQStatsDataPointNoValue>(*this);
}

QString MQStatsDataPointNoValue::className() const
{
    return QStringLiteral("MQStatsDataPointNoValue");
}
