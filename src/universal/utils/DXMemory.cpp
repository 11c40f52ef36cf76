/*
 * Reads the process's resident size and turns byte counts into text, with formatMemoryValue
 * writing each amount so that they share one notation.
 */
#include "DXMemory.h"

#include "ByteCount.h"
#include "Formatter.h"
#include "ProcessInfo.h"

uint32_t DXMemory::memoryInUse()
{
    return static_cast<uint32_t>(ProcessInfo::residentMemorySize());
}

uint32_t DXMemory::memoryChangeSince(uint32_t start)
{
    return memoryInUse() - start;
}

QString DXMemory::formatMemoryValue(uint32_t bytes)
{
    return ByteCount::format(bytes);
}

QString DXMemory::formatMemoryInUse()
{
    return formatMemoryValue(memoryInUse());
}

QString DXMemory::formatMemoryInUseChangeSince(uint32_t start)
{
    return formatMemoryChange(memoryInUse(), start);
}

QString DXMemory::formatMemoryChange(uint32_t current, uint32_t start)
{
    // Unsigned subtraction wraps and the cast reads the top bit as the sign: current 1000 and
    // start 3000 give 4294965296, which becomes -2000 and is shown as "-" with magnitude 2000.
    const auto difference = static_cast<int32_t>(current - start);
    // The magnitude of INT32_MIN does not fit 32 signed bits; it does in 64.
    const int64_t wide = difference;
    const auto magnitude = static_cast<uint32_t>(wide < 0 ? -wide : wide);
    return Formatter::format("%@ (%@%@)", formatMemoryValue(current), difference < 0 ? "-" : "+",
                             formatMemoryValue(magnitude));
}
