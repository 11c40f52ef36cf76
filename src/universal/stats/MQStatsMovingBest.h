#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The best window of every length over a row of values: for each length
// L = 1 to N, the largest (or smallest) mean of L consecutive values and where
// the first window with that mean starts.
//
// A window's sum is the difference of two prefix sums, each kept as a pair of
// doubles (value and rounding error) and subtracted without loss, so every
// window sum is the exact sum of its values rounded once, however long the row
// and whatever the magnitudes. Equal windows therefore tie exactly and the
// earlier one wins. The search runs in vector lanes (four wide with AVX2, chosen
// at run time) over groups of lengths that share their loads and stay in the
// first-level cache: a first pass takes only the plain differences of the high
// parts of the prefix sums, and a second the exact sums of the few runs of
// windows that come near the best. The groups are shared out over threads.
//
// A window holding a value that is not a number has no mean (NaN) and wins only
// when every window of its length is like it; infinite values give infinite
// means, as in a plain sum.
class MQStatsMovingBest {
public:
    enum class Selection {
        Largest,
        Smallest,
        // The first window of each length, whatever its mean.
        First,
    };

    // Index L - 1 holds length L.
    struct Windows {
        std::vector<double> means;
        std::vector<int64_t> starts;
    };

    // threads 0 takes one per core; short rows use the calling thread only.
    static Windows bestWindows(std::span<const double> values, Selection selection, unsigned threads = 0);
};
