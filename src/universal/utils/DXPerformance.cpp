/*
 * Measures elapsed time and memory growth against a snapshot that reset stores, reading the clock
 * and the memory source afresh for each answer, so two calls in a row can differ.
 */
#include "DXPerformance.h"

#include "DXMemory.h"
#include "Formatter.h"

#include <utility>

namespace {

constexpr double significantSeconds = 0.5;
constexpr int32_t significantGrowth = 1048576;

} // namespace

std::shared_ptr<DXPerformance> DXPerformance::start()
{
    return std::make_shared<DXPerformance>(&std::chrono::steady_clock::now, &DXMemory::memoryInUse);
}

DXPerformance::DXPerformance(Clock clock, MemorySource memory)
    : m_clock(std::move(clock))
    , m_memory(std::move(memory))
{
    // Both functions must be callable by now, since an empty std::function throws when reset calls
    // it.
    reset();
}

void DXPerformance::reset()
{
    m_memoryStart = m_memory();
    m_timeStart = m_clock();
}

QString DXPerformance::description() const
{
    return Formatter::format("[%.1f sec %@]", secondsSinceStart(),
                             DXMemory::formatMemoryChange(m_memory(), m_memoryStart));
}

bool DXPerformance::significant() const
{
    // Both limits are exclusive: exactly 0.5 seconds with exactly 1048576 bytes of growth is not
    // significant.
    if (secondsSinceStart() > significantSeconds)
        return true;
    // Growth as a signed 32-bit difference, like the change the description shows.
    return static_cast<int32_t>(m_memory() - m_memoryStart) > significantGrowth;
}

double DXPerformance::secondsSinceStart() const
{
    return std::chrono::duration<double>(m_clock() - m_timeStart).count();
}
