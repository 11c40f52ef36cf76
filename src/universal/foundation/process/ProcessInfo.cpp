#include "ProcessInfo.h"

#include <unistd.h>

// The thread number and the resident memory are the platform's:
// ProcessInfo_linux.cpp and ProcessInfo_macos.cpp.

uint32_t ProcessInfo::processIdentifier()
{
    return static_cast<uint32_t>(::getpid());
}
