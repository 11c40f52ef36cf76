#pragma once

#include <cstdint>

// Numbers that identify this process and the calling thread.
class ProcessInfo {
public:
    static uint32_t processIdentifier();
    // The kernel's number for the calling thread (the Mach port on macOS).
    static uint64_t currentThreadNumber();
};
