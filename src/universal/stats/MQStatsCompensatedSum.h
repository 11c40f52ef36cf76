#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// A running total that stays exact to a few units in the last place however
// many values enter and leave it: the finite values are summed with
// Neumaier's compensation, the infinite and not-a-number ones are only
// counted, so a window that once held an infinity gives finite totals again
// once it has left. The total is what adding up the values held gives.
//
// Inline: it is the inner loop of every moving window.
class MQStatsCompensatedSum {
public:
    void add(double value)
    {
        if (std::isfinite(value))
            addFinite(value);
        else
            count(value, 1);
    }

    // Takes back a value added before.
    void subtract(double value)
    {
        if (std::isfinite(value))
            addFinite(-value);
        else
            count(value, -1);
    }

    // The same for values known to be finite, without looking.
    void addFinite(double value)
    {
        const double total = m_sum + value;
        // The low-order bits the rounded total lost, taken from the smaller
        // term; both are worked out so that no branch depends on the data.
        const double fromValue = (m_sum - total) + value;
        const double fromSum = (value - total) + m_sum;
        m_compensation += std::fabs(m_sum) >= std::fabs(value) ? fromValue : fromSum;
        m_sum = total;
    }
    void subtractFinite(double value) { addFinite(-value); }

    double value() const
    {
        if (m_notANumbers > 0 || (m_positiveInfinities > 0 && m_negativeInfinities > 0))
            return std::numeric_limits<double>::quiet_NaN();
        if (m_positiveInfinities > 0)
            return std::numeric_limits<double>::infinity();
        if (m_negativeInfinities > 0)
            return -std::numeric_limits<double>::infinity();
        // A finite sum that overflowed has no meaningful compensation.
        if (!std::isfinite(m_sum))
            return m_sum;
        return m_sum + m_compensation;
    }

private:
    void count(double value, int64_t change)
    {
        if (std::isnan(value))
            m_notANumbers += change;
        else if (value > 0)
            m_positiveInfinities += change;
        else
            m_negativeInfinities += change;
    }

    double m_sum = 0;
    double m_compensation = 0;
    int64_t m_positiveInfinities = 0;
    int64_t m_negativeInfinities = 0;
    int64_t m_notANumbers = 0;
};
