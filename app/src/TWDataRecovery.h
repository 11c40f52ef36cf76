#pragma once

#include "TWLocations.h"

#include <QString>

// What a save, load or reset interrupted by a crash left behind, finished or
// undone at the next start of either program (before the first scan), so
// that every container holds exactly its old or exactly its new contents
// and no half-written package lingers. A staging folder still locked belongs
// to an operation at work and is left alone.
class TWDataRecovery {
public:
    enum class Action {
        // Another process holds it.
        InUse,
        // The exchange had not happened: the staging folder was removed, the container is as it was.
        RolledBack,
        // The exchange had happened: the old contents were disposed of as the operation meant.
        Finished,
    };

    // Every staging folder of the locations' devices, and the unfinished packages in Downloads.
    static void recover(const TWLocations& locations);
    // One staging folder of a device.
    static Action recoverStaging(const QString& staging);
};
