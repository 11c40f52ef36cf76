#include "TWPackageNameRule.h"

#include "TWSimulatorDataContainer.h"

#include <algorithm>

bool TWPackageNameRule::packageBelongsTo(const QString& packageName, const QString& appIdentifier)
{
    return packageName.startsWith(appIdentifier);
}

TWSimulatorApplication::DataContainerList TWPackageNameRule::packagesFor(
    const QString& appIdentifier, const TWSimulatorApplication::DownloadContainerMap& packages)
{
    // Every package of the folder is in some list, filed under its recorded identifier.
    TWSimulatorApplication::DataContainerList belonging;
    for (const TWSimulatorApplication::DataContainerList& filed : packages) {
        std::copy_if(filed.begin(), filed.end(), std::back_inserter(belonging), [&appIdentifier](const auto& package) {
            return packageBelongsTo(package->containerUID(), appIdentifier);
        });
    }
    // A package's name is its file name in the folder, so no two are equal.
    std::sort(belonging.begin(), belonging.end(),
              [](const auto& a, const auto& b) { return a->containerUID() < b->containerUID(); });
    return belonging;
}
