/*
 * Gives the three set names their text and reads the preference for the additional sets.
 */
#include "TWDeviceSet.h"

#include "UserDefaults.h"

const QString TWDeviceSet::kDevices = QStringLiteral("devices");
const QString TWDeviceSet::kPreviews = QStringLiteral("previews");
const QString TWDeviceSet::kTests = QStringLiteral("tests");

TWDeviceSet::TWDeviceSet(QString name, QString path)
    : m_name(std::move(name))
    , m_path(std::move(path))
{
}

bool TWDeviceSet::showsAdditionalDeviceSets()
{
    // An absent key counts as true, so only a stored value that converts to false hides them.
    const QVariant shown = UserDefaults::standardUserDefaults().objectForKey(kShowAdditionalDeviceSets);
    return !shown.isValid() || shown.toBool();
}
