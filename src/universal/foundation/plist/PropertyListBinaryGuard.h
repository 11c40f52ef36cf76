#pragma once

#include <QByteArray>

// Checks a binary property list ("bplist00") before libplist parses it. libplist 2.2 trusts the object
// graph: it has no nesting limit (a deep file overflows the stack while it is parsed or freed), parses a
// shared object again for every reference to it (a small file can expand exponentially) and misses some
// offset checks. This walks the graph once, checks the extent of every object it reaches, and counts what
// libplist would build with every reference expanded, memoising shared objects so the walk stays linear.
class PropertyListBinaryGuard {
public:
    enum class Verdict {
        Accepted,
        NotBinary,      // no "bplist00" header
        BadTrailer,     // trailer too short, sizes out of range, top object beyond the count, table off the file
        BadOffsetTable, // an offset outside the object area
        BadObject,      // unknown marker, contents past the object area, reference out of range, a key that is no
                        // text or holds U+0000
        Cycle,          // a container that contains itself
        TooDeep,        // nesting beyond PropertyListReader::kMaximumDepth
        TooLarge,       // beyond PropertyListReader::kMaximumNodeCount, kMaximumExpandedBytes or
                        // kMaximumAncestorChecks when expanded
    };

    // Bytes of texts (as UTF-8) and data, summed over every reference to them.
    static constexpr qint64 kMaximumExpandedBytes = 64 * 1024 * 1024;
    // libplist compares each object it parses with every container above it, to spot cycles; a million
    // nodes at the bottom of a chain 500 deep would take seconds. This bounds the sum of those comparisons.
    static constexpr qint64 kMaximumAncestorChecks = 32'000'000;

    static Verdict check(const QByteArray& data);
};
