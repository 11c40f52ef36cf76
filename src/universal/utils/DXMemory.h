#pragma once

#include <QString>

#include <cstdint>

// The process's resident memory, and byte counts as text. Counts are 32 bits
// wide: the resident size is its low 32 bits, and differences wrap the same way.
class DXMemory {
public:
    DXMemory() = delete;

    // Resident memory in bytes (the low 32 bits); 0 when it cannot be read.
    static uint32_t memoryInUse();
    // memoryInUse() minus start, modulo 2^32.
    static uint32_t memoryChangeSince(uint32_t start);

    // "%.1f %@" in b, Kb, Mb or Gb: "1024.0 b", "1.0 Kb", "3.0 Gb".
    static QString formatMemoryValue(uint32_t bytes);
    static QString formatMemoryInUse();
    // "current (+change)" from the memory in use now, see formatMemoryChange.
    static QString formatMemoryInUseChangeSince(uint32_t start);
    // "%@ (%@%@)": current, the sign of current - start taken as a signed 32-bit
    // difference ("-" below zero, "+" otherwise), and that difference's magnitude.
    static QString formatMemoryChange(uint32_t current, uint32_t start);
};
