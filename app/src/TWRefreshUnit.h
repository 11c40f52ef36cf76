#pragma once

#include "DirectoryWatcher.h"
#include "TWDeviceSet.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The smallest part of the inventory that a change on disk can have altered,
// the unit a live refresh rescans: everything, the listing of one device set
// (devices coming and going), one device, one data container of a device, or
// the Downloads packages. Changes that fall in the same unit are one rescan.
struct TWRefreshUnit {
    enum class Kind { Everything, Listing, Device, DataContainer, Packages };

    Kind kind = Kind::Everything;
    // The device set's directory (Listing, Device, DataContainer).
    QString setPath;
    // The device's directory name (Device, DataContainer).
    QString device;
    // The container's directory name under the device's data-container folder (DataContainer).
    QString container;

    static TWRefreshUnit everything() { return {}; }

    // The unit of one watcher event in an inventory of these sets and this
    // Downloads folder; absent when the change cannot alter what is shown
    // (an entry of Downloads that is no package, and anything below it).
    static std::optional<TWRefreshUnit> forChange(const DirectoryWatcher::Event& event, const QList<TWDeviceSet>& sets,
                                                  const std::optional<QString>& downloads);

    bool operator==(const TWRefreshUnit& other) const = default;
};

inline size_t qHash(const TWRefreshUnit& unit, size_t seed = 0)
{
    return qHashMulti(seed, int(unit.kind), unit.setPath, unit.device, unit.container);
}
