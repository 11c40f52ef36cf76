#pragma once

#include <QByteArray>

// Checks an XML property list before libplist parses it. libplist 2.2 builds the tree without a nesting
// limit and frees it recursively (also when it gives up on a malformed file), so a deeply nested file
// overflows the stack; and it looks up every key it adds, so a very wide dictionary takes quadratic time.
// This scans the markup with libplist's own rules for tags, comments, CDATA, processing instructions and
// the DOCTYPE, follows its tree building (including where it stops), and refuses anything it cannot
// follow.
class PropertyListXmlGuard {
public:
    enum class Verdict {
        Accepted,
        Malformed, // markup libplist would refuse, or that this scan does not follow
        TooDeep,   // nesting beyond PropertyListReader::kMaximumDepth
        TooLarge,  // more than PropertyListReader::kMaximumNodeCount elements, or than
                   // kMaximumDictionaryEntries in one dictionary
    };

    static constexpr qint64 kMaximumDictionaryEntries = 50'000;

    static Verdict check(const QByteArray& data);
};
