/*
 * Stores optional calendar values in one slot per held unit, with reads, writes and clears finding
 * their slot through the same lookup.
 */
#include "DateComponents.h"

#include <algorithm>

// Matches whole codes, so month (8) gives index 3, while year and month combined (12) match no
// slot.
std::optional<size_t> DateComponents::indexOf(uint64_t unit)
{
    const auto found = std::find(kUnits.begin(), kUnits.end(), unit);
    if (found == kUnits.end())
        return std::nullopt;
    return static_cast<size_t>(found - kUnits.begin());
}

std::optional<int> DateComponents::value(uint64_t unit) const
{
    const auto index = indexOf(unit);
    return index ? m_values[*index] : std::nullopt;
}

void DateComponents::setValue(int value, uint64_t unit)
{
    if (const auto index = indexOf(unit))
        m_values[*index] = value;
}

void DateComponents::clearValue(uint64_t unit)
{
    if (const auto index = indexOf(unit))
        m_values[*index].reset();
}

bool DateComponents::isEmpty() const
{
    return std::none_of(m_values.begin(), m_values.end(), [](const std::optional<int>& v) { return v.has_value(); });
}
