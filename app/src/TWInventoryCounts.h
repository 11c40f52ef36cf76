#pragma once

#include "TWSimulatorOrganizer.h"

#include <cstddef>

// How much one inventory holds, as the status bar reports it. The packages are
// those some application lists (TWPackageNameRule), each counted once,
// however many applications list it.
struct TWInventoryCounts {
    static TWInventoryCounts of(const TWSimulatorOrganizer::DeviceList& devices);

    std::size_t devices = 0;
    std::size_t applications = 0;
    std::size_t packages = 0;

    bool operator==(const TWInventoryCounts&) const = default;
};
