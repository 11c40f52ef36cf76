#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// A snapshot of time and resident memory, and later what has passed since.
// Time comes from a monotonic clock (so the seconds never go negative when the
// wall clock is set back); clock and memory can be given, for tests.
class DXPerformance {
public:
    using Moment = std::chrono::steady_clock::time_point;
    using Clock = std::function<Moment()>;
    using MemorySource = std::function<uint32_t()>;

    // A snapshot taken now, of the system's clock and DXMemory::memoryInUse().
    static std::shared_ptr<DXPerformance> start();
    DXPerformance(Clock clock, MemorySource memory);

    uint32_t memoryStart() const { return m_memoryStart; }
    Moment timeStart() const { return m_timeStart; }

    // Takes the snapshot again.
    void reset();
    // "[%.1f sec %@]": the seconds since the snapshot and the memory in use
    // with its change, as DXMemory::formatMemoryChange writes it.
    QString description() const;
    // Worth reporting: more than half a second passed, or else the resident
    // memory grew by more than 1 MiB (shrinking never counts).
    bool significant() const;

private:
    double secondsSinceStart() const;

    Clock m_clock;
    MemorySource m_memory;
    uint32_t m_memoryStart = 0;
    Moment m_timeStart;
};
