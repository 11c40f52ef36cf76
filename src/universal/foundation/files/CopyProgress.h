#pragma once

#include <atomic>
#include <cstdint>

// What a long copy has done so far, read by another thread while it runs,
// and the request to stop it. The copier adds to the counts; whoever shows
// them reads them whenever it likes; anyone may ask for a cancel.
struct CopyProgress {
    std::atomic<uint64_t> files = 0;
    std::atomic<uint64_t> bytes = 0;
    std::atomic<bool> cancelled = false;
    // What the whole work will copy, when the one who started it knows.
    std::atomic<uint64_t> expectedFiles = 0;
    std::atomic<uint64_t> expectedBytes = 0;

    void cancel() { cancelled.store(true); }
    bool isCancelled() const { return cancelled.load(); }
};
