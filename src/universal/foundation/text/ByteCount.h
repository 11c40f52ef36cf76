#pragma once

#include <QString>

#include <cstdint>

// A byte count as people read it: "%.1f %@" in b, Kb, Mb or Gb of 1024.
// One scale for every place that shows a size (data usage, memory, files).
class ByteCount {
public:
    ByteCount() = delete;

    // Up to 1024 stays in bytes ("1024.0 b"); above it the value is divided
    // by 1024 while it exceeds 1024, at most up to Gb ("1.0 Kb", "3.0 Gb").
    static QString format(uint64_t bytes);
};
