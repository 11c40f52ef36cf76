/*
 * Adds z to the making, archiving and copying of a point, leaving x and y to the base class.
 */
#include "MQStatsDataPointMulti.h"

#include "KeyedArchiver.h"

std::shared_ptr<MQStatsDataPointMulti> MQStatsDataPointMulti::dataPointWithDate(double date, double value)
{
    return std::make_shared<MQStatsDataPointMulti>(date, value, 0.0);
}

std::shared_ptr<MQStatsDataPointMulti> MQStatsDataPointMulti::dataPointWithDate(double date, double y, double z)
{
    return std::make_shared<MQStatsDataPointMulti>(date, y, z);
}

std::shared_ptr<MQStatsDataPointMulti> MQStatsDataPointMulti::dataPointWithX(double x, double y, double z)
{
    return std::make_shared<MQStatsDataPointMulti>(x, y, z);
}

void MQStatsDataPointMulti::encodeWithCoder(KeyedArchiver& coder) const
{
    // The base writes the class name, x and y; the name comes from the override below, which lets
    // dataPointWithCoder know to read z back.
    MQStatsDataPoint::encodeWithCoder(coder);
    coder.encodeDouble(m_z, QStringLiteral("z_data"));
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPointMulti::copy() const
{
    // Keeps z, which the base version would cut off.
    return std::make_shared<MQStatsDataPointMulti>(*this);
}

QString MQStatsDataPointMulti::className() const
{
    return QStringLiteral("MQStatsDataPointMulti");
}
