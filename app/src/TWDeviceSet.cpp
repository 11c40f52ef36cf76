/*
 * Builds the standard device sets from the base path and the real home directory, and reads the
 * setting that shows the additional ones.
 */
#include "TWDeviceSet.h"

#include "StandardPaths.h"
#include "TWSimulatorDevice.h"
#include "UserDefaults.h"

// isMainSet compares against this text, so the main set must be built with it.
const QString TWDeviceSet::kDevices = QStringLiteral("devices");
const QString TWDeviceSet::kPreviews = QStringLiteral("previews");
const QString TWDeviceSet::kTests = QStringLiteral("tests");

TWDeviceSet::TWDeviceSet(QString name, QString path)
    : m_name(std::move(name))
    , m_path(std::move(path))
{
}

QList<TWDeviceSet> TWDeviceSet::standardDeviceSets()
{
    const QString home = TWSimulatorDevice::realHomeDirectory();
    return {
        TWDeviceSet(kDevices, TWSimulatorDevice::basePath()),
        TWDeviceSet(kPreviews, StandardPaths::appendingPathComponent(
                                   home, QStringLiteral("Library/Developer/Xcode/UserData/Previews/Simulator Devices"))),
        TWDeviceSet(kTests, StandardPaths::appendingPathComponent(home, QStringLiteral("Library/Developer/XCTestDevices"))),
    };
}

bool TWDeviceSet::showsAdditionalDeviceSets()
{
    // Read as an object to tell an absent setting from a stored false: absent gives an invalid
    // variant and counts as shown.
    const QVariant shown = UserDefaults::standardUserDefaults().objectForKey(kShowAdditionalDeviceSets);
    return !shown.isValid() || shown.toBool();
}
