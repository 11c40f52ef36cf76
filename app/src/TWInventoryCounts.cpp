#include "TWInventoryCounts.h"

#include "TWPropertyListValue.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"

#include <QSet>

TWInventoryCounts TWInventoryCounts::of(const TWSimulatorOrganizer::DeviceList& devices)
{
    TWInventoryCounts counts;
    counts.devices = devices.size();
    QSet<QString> identifiers;
    for (const std::shared_ptr<TWSimulatorDevice>& device : devices) {
        counts.applications += device->countOfApplications();
        for (std::size_t index = 0; index < device->countOfApplications(); ++index) {
            const std::shared_ptr<TWSimulatorApplication> application = device->applicationAtIndex(index);
            const std::optional<QVariantMap>& info = application->info();
            const std::optional<QString> identifier =
                info ? TWPropertyListValue::stringForKey(*info, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
            if (!identifier || identifiers.contains(*identifier))
                continue;
            identifiers.insert(*identifier);
            counts.packages += application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList()).size();
        }
    }
    return counts;
}
