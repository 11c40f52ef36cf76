/*
 * Scales a byte count by 1024 per unit and prints it.
 */
#include "ByteCount.h"

#include "Formatter.h"

QString ByteCount::format(uint64_t bytes)
{
    static const char* const units[] = {"b", "Kb", "Mb", "Gb"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    // 1536 is divided once and prints "1.5 Kb".
    while (value > 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return Formatter::format("%.1f %@", value, units[unit]);
}
