#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class KeyedArchiver;
class KeyedUnarchiver;
class MQStatsDataPoint;

// A series holds its points by reference: one point can sit in several series.
using MQStatsDataPoints = QList<std::shared_ptr<MQStatsDataPoint>>;

// One measurement: a value y over x, where x is a time stamp (seconds since
// 2001-01-01 00:00:00 UTC) for dated points. Points are shared objects, so a
// change made through one series is seen by every series holding the point.
// Series make their points in blocks (MQStatsDataPointBlock); a point handed out
// keeps its block alive.
class MQStatsDataPoint {
public:
    MQStatsDataPoint() = default;
    MQStatsDataPoint(double x, double y)
        : m_x(x)
        , m_y(y)
    {
    }
    // Inline, so that a block of points is freed without a call per point.
    virtual ~MQStatsDataPoint() = default;

    static std::shared_ptr<MQStatsDataPoint> dataPointWithDate(double date, double value);
    // With a second date, x counts the seconds from it to the first.
    static std::shared_ptr<MQStatsDataPoint> dataPointWithDate(double date, std::optional<double> sinceDate,
                                                               double value);
    static std::shared_ptr<MQStatsDataPoint> dataPointWithX(double x, double y);
    // The other point's x with a new value.
    static std::shared_ptr<MQStatsDataPoint> dataPointWithPoint(const MQStatsDataPoint& point, double value);

    // The point of the kind the archive names, or nothing for an archive that is not a point.
    static std::shared_ptr<MQStatsDataPoint> dataPointWithCoder(const KeyedUnarchiver& coder);
    virtual void encodeWithCoder(KeyedArchiver& coder) const;
    // A new point of the same kind with the same fields.
    virtual std::shared_ptr<MQStatsDataPoint> copy() const;

    double x_data() const { return m_x; }
    void setX_data(double x)
    {
        m_x = x;
        noteChange();
    }
    double y_data() const { return m_y; }
    void setY_data(double y)
    {
        m_y = y;
        noteChange();
    }

    double date() const { return m_x; }
    void setDate(double date) { setX_data(date); }
    void setDate(double date, double value);

    void addPoint(const MQStatsDataPoint& other);
    void multiplyPoint(const MQStatsDataPoint& other);
    void divideByDouble(double divisor);
    // Takes the other value when it is larger (smaller); answers whether it did.
    bool setToMax(const MQStatsDataPoint& other);
    bool setToMin(const MQStatsDataPoint& other);

    // Both coordinates within 1e-10.
    bool isEqualToPoint(const MQStatsDataPoint& other) const;

    QString description() const;
    QString descriptionWithDate() const;
    // x as the standard text of an instant: date, time and zone offset, in UTC.
    QString dateDescription() const;

    // Grows whenever any point's x or y changes: a copy of the values taken
    // when it read n still holds while it reads n.
    static uint64_t changeCount() { return s_changes.load(std::memory_order_relaxed); }

protected:
    // The archive's name for this kind of point.
    virtual QString className() const;

private:
    static void noteChange() { s_changes.fetch_add(1, std::memory_order_relaxed); }

    inline static std::atomic<uint64_t> s_changes{0};

    double m_x = 0;
    double m_y = 0;
};
