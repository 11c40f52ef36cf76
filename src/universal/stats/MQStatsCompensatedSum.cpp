/*
 * Keeps a running sum and gathers its rounding errors in a second term, which value adds back at
 * the end. Infinities and NaNs are counted instead of added, because one of them would spoil the
 * sum for good; subtracting it again lowers its count, and value can return to the finite sum.
 */
#include "MQStatsCompensatedSum.h"

#include <cmath>
#include <limits>

void MQStatsCompensatedSum::add(double value)
{
    if (std::isfinite(value))
        addFinite(value);
    else
        count(value, 1);
}

void MQStatsCompensatedSum::subtract(double value)
{
    if (std::isfinite(value))
        addFinite(-value);
    else
        count(value, -1);
}

double MQStatsCompensatedSum::value() const
{
    // Infinities of both signs have no defined sum, so together they answer NaN.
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

void MQStatsCompensatedSum::addFinite(double value)
{
    // Adding 1 to 1e16 rounds back to 1e16, and the lost 1 goes into the compensation. Subtracting
    // 1e16 afterwards leaves 0 + 1 = 1.
    const double total = m_sum + value;
    // The low-order bits the rounded total lost, taken from the smaller term.
    if (std::fabs(m_sum) >= std::fabs(value))
        m_compensation += (m_sum - total) + value;
    else
        m_compensation += (value - total) + m_sum;
    m_sum = total;
}

void MQStatsCompensatedSum::count(double value, int64_t change)
{
    // NaN must be tested first: it is not greater than 0 and would otherwise count as a negative
    // infinity.
    if (std::isnan(value))
        m_notANumbers += change;
    else if (value > 0)
        m_positiveInfinities += change;
    else
        m_negativeInfinities += change;
}
