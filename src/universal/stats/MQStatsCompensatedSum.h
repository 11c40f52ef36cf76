#pragma once

#include <cstdint>

// A running total that stays exact to a few units in the last place however
// many values enter and leave it: the finite values are summed with
// Neumaier's compensation, the infinite and not-a-number ones are only
// counted, so a window that once held an infinity gives finite totals again
// once it has left. The total is what adding up the values held gives.
class MQStatsCompensatedSum {
public:
    void add(double value);
    // Takes back a value added before.
    void subtract(double value);
    double value() const;

private:
    void addFinite(double value);
    void count(double value, int64_t change);

    double m_sum = 0;
    double m_compensation = 0;
    int64_t m_positiveInfinities = 0;
    int64_t m_negativeInfinities = 0;
    int64_t m_notANumbers = 0;
};
