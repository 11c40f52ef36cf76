/*
 * Makes, archives, changes and describes single measurements. The arithmetic works in place on y
 * and leaves x alone. A change ends in noteChange(), which moves the process-wide count by which a
 * series notices that its copied coordinates are out of date. Archives carry the class name beside
 * the numbers, and reading picks the kind of point from that name.
 */
#include "MQStatsDataPoint.h"

#include "MQStatsDataPointMulti.h"
#include "MQStatsDataPointNoValue.h"

#include "DateFormatter.h"
#include "Formatter.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

#include <QCborValue>

#include <cmath>

namespace {

const QString kXKey = QStringLiteral("x_data");
const QString kYKey = QStringLiteral("y_data");

const DateFormatter& standardDateFormatter()
{
    // Built once, on first use. The fixed locale and UTC make the text independent of the user's
    // settings.
    static const DateFormatter formatter = [] {
        DateFormatter made;
        made.setLocale(QStringLiteral("en_US_POSIX"));
        made.setTimeZone(QStringLiteral("UTC"));
        made.setDateFormat(QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss' 'Z"));
        return made;
    }();
    return formatter;
}

// Tells a stored number from a missing key or another type; a whole number stored as an integer
// counts too.
bool holdsNumber(const KeyedUnarchiver& coder, const QString& key)
{
    const QCborValue value = coder.map().value(key);
    return value.isDouble() || value.isInteger();
}

}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::dataPointWithDate(double date, double value)
{
    return std::make_shared<MQStatsDataPoint>(date, value);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::dataPointWithDate(double date, std::optional<double> sinceDate,
                                                                      double value)
{
    // With date 1000 and sinceDate 940, x becomes 60.
    return std::make_shared<MQStatsDataPoint>(sinceDate ? date - *sinceDate : date, value);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::dataPointWithX(double x, double y)
{
    return std::make_shared<MQStatsDataPoint>(x, y);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::dataPointWithPoint(const MQStatsDataPoint& point, double value)
{
    return std::make_shared<MQStatsDataPoint>(point.m_x, value);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::dataPointWithCoder(const KeyedUnarchiver& coder)
{
    if (!holdsNumber(coder, kXKey) || !holdsNumber(coder, kYKey))
        return nullptr;
    const double x = coder.decodeDouble(kXKey);
    const double y = coder.decodeDouble(kYKey);
    const QString kind = coder.className();
    if (kind == QLatin1String("MQStatsDataPoint"))
        return std::make_shared<MQStatsDataPoint>(x, y);
    if (kind == QLatin1String("MQStatsDataPointNoValue"))
        return std::make_shared<MQStatsDataPointNoValue>(x, y);
    // A multi point without a numeric z is refused, not given a default z.
    if (kind == QLatin1String("MQStatsDataPointMulti") && holdsNumber(coder, QStringLiteral("z_data")))
        return std::make_shared<MQStatsDataPointMulti>(x, y, coder.decodeDouble(QStringLiteral("z_data")));
    return nullptr;
}

void MQStatsDataPoint::encodeWithCoder(KeyedArchiver& coder) const
{
    // className() is virtual, so a derived kind stores its own name through this base method.
    coder.setClassName(className());
    coder.encodeDouble(m_x, kXKey);
    coder.encodeDouble(m_y, kYKey);
}

std::shared_ptr<MQStatsDataPoint> MQStatsDataPoint::copy() const
{
    // Copies the base part alone, so a derived kind needs its own override to keep its type and
    // fields.
    return std::make_shared<MQStatsDataPoint>(*this);
}

void MQStatsDataPoint::setDate(double date, double value)
{
    m_x = date;
    m_y = value;
    noteChange();
}

void MQStatsDataPoint::addPoint(const MQStatsDataPoint& other)
{
    m_y += other.m_y;
    noteChange();
}

void MQStatsDataPoint::multiplyPoint(const MQStatsDataPoint& other)
{
    m_y *= other.m_y;
    noteChange();
}

void MQStatsDataPoint::divideByDouble(double divisor)
{
    m_y /= divisor;
    noteChange();
}

bool MQStatsDataPoint::setToMax(const MQStatsDataPoint& other)
{
    // False for equal values and when either is not a number; y then stays and no change is
    // counted.
    if (other.m_y > m_y) {
        m_y = other.m_y;
        noteChange();
        return true;
    }
    return false;
}

bool MQStatsDataPoint::setToMin(const MQStatsDataPoint& other)
{
    if (other.m_y < m_y) {
        m_y = other.m_y;
        noteChange();
        return true;
    }
    return false;
}

bool MQStatsDataPoint::isEqualToPoint(const MQStatsDataPoint& other) const
{
    // The tolerance is absolute. A NaN makes the points unequal, and so do two equal infinities,
    // whose difference is NaN.
    return std::fabs(m_x - other.m_x) < 1e-10 && std::fabs(m_y - other.m_y) < 1e-10;
}

QString MQStatsDataPoint::description() const
{
    return Formatter::format("x(%@)=%@", m_x, m_y);
}

QString MQStatsDataPoint::descriptionWithDate() const
{
    return Formatter::format("x(%@)=%@", dateDescription(), m_y);
}

QString MQStatsDataPoint::dateDescription() const
{
    return standardDateFormatter().stringFromDate(m_x);
}

QString MQStatsDataPoint::className() const
{
    return QStringLiteral("MQStatsDataPoint");
}
