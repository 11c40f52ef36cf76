#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>

// Named stopwatches and a record of measured durations. Moments come from a
// monotonic clock, so a duration never goes negative when the wall clock is
// set back; the clock can be given, for tests that step time by hand.
class AppTimer {
public:
    using Moment = std::chrono::steady_clock::time_point;
    using Clock = std::function<Moment()>;

    // "init" is started now; nothing is recorded yet.
    AppTimer();
    explicit AppTimer(Clock clock);

    // Start moments by name, "init" (the creation) among them.
    const QHash<QString, Moment>& timerData() const { return m_timerData; }
    // Recorded durations in seconds by name.
    const QHash<QString, double>& timerRecord() const { return m_timerRecord; }

    void start(const QString& name);
    // Seconds since the name was started; -1 when it never was.
    double elapsed(const QString& name) const;
    // elapsed(), then the name starts again.
    double elapsedAndReset(const QString& name);
    // Records the seconds since the name was started, or since "init" when it never was.
    void record(const QString& name);

private:
    double secondsSince(Moment moment) const;

    Clock m_clock;
    QHash<QString, Moment> m_timerData;
    QHash<QString, double> m_timerRecord;
};
