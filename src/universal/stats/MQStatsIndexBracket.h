#pragma once

#include <cstdint>

// Where an x falls in a series sorted by x: the two neighbouring indexes that
// enclose it (both the same when it is a point's x), and how many points the
// search visited.
struct MQStatsIndexBracket {
    int64_t left = 0;
    int64_t right = 0;
    int64_t steps = 0;

    bool operator==(const MQStatsIndexBracket&) const = default;
};
