#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// `tarnwick-inventory --watch --json` running on the benchmark's home, for
// what following the disk costs: the documents it printed, its CPU time and
// how often its threads were woken, read from /proc while it runs.
class WatchingTool {
public:
    WatchingTool();
    ~WatchingTool();
    WatchingTool(const WatchingTool&) = delete;
    WatchingTool& operator=(const WatchingTool&) = delete;

    // Waits for the first document; false when none came.
    bool waitForFirstDocument();
    // Reads what was printed so far; answers the documents read since the start.
    int readDocuments();
    // Reads documents until one satisfies the condition or the time is up; the moment it came.
    std::optional<std::chrono::steady_clock::time_point> waitForDocument(const std::function<bool(const QByteArray&)>& condition,
                                                                         std::chrono::milliseconds timeout);

    // User and system CPU time of the whole process so far, in seconds.
    double cpuSeconds() const;
    // Voluntary and involuntary context switches of its main and Worker threads so far.
    long long contextSwitches() const;

private:
    QProcess m_process;
    int m_documents = 0;
};
