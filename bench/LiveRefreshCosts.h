#pragma once

#include <QString>

// What following the disk costs on the benchmark's home, printed as figures:
// a browser's download rewritten in Downloads and an application rewriting a
// Documents file (each every 100 ms for 20 s), one device changed against a
// full scan, and a minute with nothing changing.
class LiveRefreshCosts {
public:
    static constexpr int kStormSeconds = 20;
    static constexpr int kIdleSeconds = 60;

    // `tarnwick-inventory --watch --json` while a download is rewritten in Downloads: its CPU and documents printed.
    static void printDownloadInProgress(const QString& home);
    // The organizer following the disk while one Documents file is rewritten: CPU, and the last size's delay.
    static void printDocumentsWriter();
    // The CPU of the rescan after an application was installed into one device, against a full scan's.
    static void printOneDeviceChanged();
    // `tarnwick-inventory --watch --json` with nothing changing: its CPU and its threads' wake-ups.
    static void printIdle();
};
