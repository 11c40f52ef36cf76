#pragma once

#include "TWSimulatorApplication.h"

#include <QString>

// Which downloaded app-data packages an application's row lists: those whose
// file name begins with the application's bundle identifier (a plain prefix,
// nothing required after it), whatever identifier their description records.
// The window's downloads table, its status count and tarnwick-inventory all
// list packages by this rule alone.
class TWPackageNameRule {
public:
    static bool packageBelongsTo(const QString& packageName, const QString& appIdentifier);
    // The packages of one Downloads snapshot (allDownloadContainers) that belong to the application, in name order.
    static TWSimulatorApplication::DataContainerList packagesFor(
        const QString& appIdentifier, const TWSimulatorApplication::DownloadContainerMap& packages);
};
