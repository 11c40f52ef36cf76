#pragma once

#include <cstdint>

// Numbers that identify this process and the calling thread, and what it holds.
class ProcessInfo {
public:
    static uint32_t processIdentifier();
    // The kernel's number for the calling thread (the Mach port on macOS).
    static uint64_t currentThreadNumber();
    // The bytes of this process resident in memory now; 0 when that cannot be read.
    static uint64_t residentMemorySize();
};
