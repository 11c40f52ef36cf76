#include "TWPackageNameRule.h"

#include "TWSimulatorDataContainer.h"

bool TWPackageNameRule::packageBelongsTo(const QString& packageName, const QString& appIdentifier)
{
    return packageName.startsWith(appIdentifier);
}

TWSimulatorApplication::DataContainerList TWPackageNameRule::packagesFor(
    const QString& appIdentifier, const TWSimulatorApplication::DownloadContainerMap& packages)
{
    // The snapshot's name index holds every package once, in name order: those whose names
    // begin with the identifier follow each other there.
    return packages.packagesNamedFrom(appIdentifier);
}
