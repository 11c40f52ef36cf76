/*
 * Walks the applications of each device once and totals devices, applications and distinct package
 * names.
 */
#include "TWInventoryCounts.h"

#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <QSet>

TWInventoryCounts TWInventoryCounts::of(const TWSimulatorOrganizer::DeviceList& devices)
{
    TWInventoryCounts counts;
    counts.devices = devices.size();
    // A package is known by its file name, unique in the folder.
    QSet<QString> packages;
    for (const std::shared_ptr<TWSimulatorDevice>& device : devices) {
        counts.applications += device->countOfApplications();
        // An application present on two devices counts twice, while a package listed by both com.a
        // and com.ab enters the set once.
        for (std::size_t index = 0; index < device->countOfApplications(); ++index) {
            for (const auto& package : device->applicationAtIndex(index)->namedDownloadContainers())
                packages.insert(package->containerUID());
        }
    }
    counts.packages = std::size_t(packages.size());
    return counts;
}
