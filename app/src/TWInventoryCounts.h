#pragma once

#include "TWSimulatorOrganizer.h"

#include <cstddef>

// How much one inventory holds, as the status bar reports it. Every copy of an
// application shares its identifier's packages, so packages count once per
// identifier.
struct TWInventoryCounts {
    static TWInventoryCounts of(const TWSimulatorOrganizer::DeviceList& devices);

    std::size_t devices = 0;
    std::size_t applications = 0;
    std::size_t packages = 0;

    bool operator==(const TWInventoryCounts&) const = default;
};
