#pragma once

#include "AppDelegate.h"
#include "MainWindow.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class BenchmarkHome;
class TWSimulatorOrganizer;

// Runs the event loop until the condition holds.
void runUntil(const std::function<bool()>& condition);

// The name under which registerIdleHeartbeat reports: the baseline of every stall.
inline const char* const kIdleHeartbeatName = "IdleHeartbeat";
// Registers the longest gap of the heartbeat while the main thread idles for 200 ms.
void registerIdleHeartbeat();

// The running program for a benchmark: delegate, main window and the
// notification that ends a scan, started and shown with a first scan done.
class BenchmarkWindow {
public:
    BenchmarkWindow();

    MainWindow& window() { return *m_window; }
    AppDelegate& delegate() { return m_delegate; }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return m_delegate.organizer(); }
    int scans() const { return m_scans; }
    int synced() const { return m_synced; }
    // Milliseconds from the last notification to the end of the window's update.
    double lastSyncMs() const { return m_lastSyncMs; }

    // Selects a row of the named table and lets the window react to it.
    void select(const QString& table, int row);
    // Starts a refresh and returns once the window has followed it.
    void refreshAndWait();

private:
    void finishSync();

    QObject m_context;
    AppDelegate m_delegate;
    std::optional<MainWindow> m_window;
    QElapsedTimer m_notified;
    int m_scans = 0;
    int m_synced = 0;
    double m_lastSyncMs = 0;
};

// What a window benchmark program scans and how often it repeats.
struct WindowBenchmarkSetup {
    const char* program;
    int devices;
    int applications;
    int packages;
    const char* repetitionsFlag;
};

// The whole program of a window benchmark: the home (generated unless one is
// given), an offscreen QApplication unless a platform is chosen, Google
// Benchmark's flags and the running window; `run` then registers and runs
// the benchmarks. Returns the exit code.
int runWindowBenchmark(int argc, char** argv, const WindowBenchmarkSetup& setup,
                       const std::function<int(BenchmarkWindow&, const BenchmarkHome&)>& run);
