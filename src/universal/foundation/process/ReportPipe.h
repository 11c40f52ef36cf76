#pragma once

// The pipe through which a started program that cannot run reports its
// errno to ProcessLauncher. Each platform opens it its own way:
// ReportPipe_linux.cpp and ReportPipe_macos.cpp. Only ProcessLauncher uses it.
class ReportPipe {
public:
    ReportPipe() = delete;

    // A pipe whose ends close on exec: the started program's end closes when
    // it runs, and stays open to report errno when it cannot.
    static bool open(int ends[2]);
};
