#pragma once

// The extent of a series: smallest and largest x, smallest and largest y.
struct MQStatsRange {
    double x_min = 0;
    double x_max = 0;
    double y_min = 0;
    double y_max = 0;

    bool operator==(const MQStatsRange&) const = default;
};
