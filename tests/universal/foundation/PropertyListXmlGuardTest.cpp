/*
 * Hands short XML property lists to PropertyListXmlGuard::check and compares the verdict it
 * returns. Small builders wrap a body in one plist element or repeat array tags, so nesting and
 * size can be set to the exact limit and to one beyond it. The limits come from PropertyListReader
 * and the guard themselves, so changing a constant moves the boundary cases with it. The first
 * test covers markup and nesting, the second the number of elements and the width of a dictionary.
 */
#include "PropertyListReader.h"
#include "PropertyListTestData.h"
#include "PropertyListXmlGuard.h"

#include <gtest/gtest.h>

using Verdict = PropertyListXmlGuard::Verdict;

namespace {

// The body goes in unescaped, so a case can pass broken markup, and no XML declaration or DOCTYPE
// is added; cases that need one put it in front.
QByteArray plist(const QByteArray& body)
{
    return QByteArray("<plist version=\"1.0\">") + body + QByteArray("</plist>");
}

// Kept apart from closing() so that a case can put an element at the innermost level or leave the
// arrays unclosed.
QByteArray opening(int depth)
{
    return QByteArray("<array>").repeated(depth);
}

QByteArray closing(int depth)
{
    return QByteArray("</array>").repeated(depth);
}

// The keys are numbered and so distinct: 2 entries give
// <dict><key>k0</key><true/><key>k1</key><true/></dict>. Each entry therefore adds two elements, a
// key and a value.
QByteArray dictionaryWithEntries(qint64 entries)
{
    QByteArray body("<dict>");
    for (qint64 entry = 0; entry < entries; ++entry)
        body += "<key>k" + QByteArray::number(entry) + "</key><true/>";
    return plist(body + "</dict>");
}

}

TEST(PropertyListXmlGuard, FollowsLibplistsMarkup)
{
    // Containers count towards the depth, the surrounding plist element does not: limit arrays
    // inside it are accepted. A self-closing container counts as well, so limit - 1 arrays around
    // <dict/> just fit, while limit arrays around <array/> are one too many.
    const int limit = PropertyListReader::kMaximumDepth;
    struct Case {
        const char* name;
        QByteArray xml;
        Verdict expected;
    };
    // The order in which the guard decides shows in some pairs. Once a top-level container is
    // closed by its own tag, garbage behind it is not looked at, whereas after a self-closing one
    // the scan goes on and finds it. A second plist element ends that scan, so the unclosed arrays
    // inside it do no harm. Arrays that are both too deep and unclosed give TooDeep, because the
    // limit is passed before the missing end is reached.
    const Case cases[] = {
        {"written by the platform", PropertyListTestData::nestedXmlArrays(3), Verdict::Accepted},
        {"scalar at the top", plist("<string>x</string>"), Verdict::Accepted},
        {"no plist element", QByteArray("<dict><key>a</key><integer>1</integer></dict>"), Verdict::Accepted},
        {"self-closing elements", plist("<array><array/><dict /><true/><string/></array>"), Verdict::Accepted},
        {"attributes with quoted markup", plist("<array a=\"</array>\" b=\"/>\"></array>"), Verdict::Accepted},
        {"processing instruction with a quoted end", QByteArray("<?xml a=\"?>\"?>") + plist("<array/>"),
         Verdict::Accepted},
        {"DOCTYPE with an internal subset",
         QByteArray("<!DOCTYPE plist [ <!ENTITY e \"]>\"> <array> ]>") + plist("<true/>"), Verdict::Accepted},
        {"comments between elements", plist("<!-- <array> --><array><!-- </array> --></array>"), Verdict::Accepted},
        {"comment and CDATA inside text", plist("<string><!-- </string> -->a<![CDATA[</string><array>]]></string>"),
         Verdict::Accepted},
        {"blank before a closing tag's end", plist("<array><string>a</string ></array >"), Verdict::Accepted},
        {"trailing garbage after the value", plist("<array></array>") + QByteArray("<<<garbage"), Verdict::Accepted},
        {"garbage after a self-closing top", plist("<array/>") + QByteArray("<<<garbage"), Verdict::Malformed},
        {"a second plist element ends the scan", plist("<array/>") + plist("<array><array>"), Verdict::Accepted},
        {"empty input", QByteArray(), Verdict::Malformed},
        {"only a declaration", QByteArray("<?xml version=\"1.0\"?>"), Verdict::Malformed},
        {"text instead of markup", QByteArray("plain text"), Verdict::Malformed},
        {"byte order mark", QByteArray("\xEF\xBB\xBF") + plist("<true/>"), Verdict::Malformed},
        {"text between elements", plist("<array>text</array>"), Verdict::Malformed},
        {"unknown element", plist("<array><foo/></array>"), Verdict::Malformed},
        {"mismatched container close", plist("<array></dict>"), Verdict::Malformed},
        {"mismatched scalar close", plist("<array><string>a</strin></array>"), Verdict::Malformed},
        {"scalar closed by another name", plist("<array><string>a</array></string></array>"), Verdict::Malformed},
        {"element inside text", plist("<string>a<b/></string>"), Verdict::Malformed},
        {"unclosed comment", plist("<array><!-- </array>"), Verdict::Malformed},
        {"unclosed CDATA", plist("<string><![CDATA[ </string>"), Verdict::Malformed},
        {"unclosed quote in a tag", plist("<array a=\"></array>"), Verdict::Malformed},
        {"unclosed container", plist("<array><array></array>"), Verdict::Malformed},
        {"empty plist", plist(""), Verdict::Malformed},
        {"self-closing plist", QByteArray("<plist/>"), Verdict::Malformed},
        {"nested plist", plist(plist("<true/>")), Verdict::Malformed},
        {"other declaration", plist("<!ELEMENT x ANY><true/>"), Verdict::Malformed},
        {"at the depth limit", plist(opening(limit) + closing(limit)), Verdict::Accepted},
        {"self-closing at the depth limit", plist(opening(limit - 1) + "<dict/>" + closing(limit - 1)),
         Verdict::Accepted},
        {"one beyond the limit", plist(opening(limit + 1) + closing(limit + 1)), Verdict::TooDeep},
        {"self-closing beyond the limit", plist(opening(limit) + "<array/>" + closing(limit)), Verdict::TooDeep},
        {"deep and unclosed", QByteArray("<plist>") + opening(100'000), Verdict::TooDeep},
        // libplist keeps a self-closing top-level container as the parent of what follows it.
        {"values after a self-closing top", plist("<array/><true/><array></array>"), Verdict::Accepted},
        {"deep after a self-closing top", plist("<array/>" + opening(limit) + closing(limit)), Verdict::TooDeep},
        {"deep after a self-closing top and its plist", plist("<dict/>") + opening(limit) + closing(limit),
         Verdict::TooDeep},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(PropertyListXmlGuard::check(c.xml), c.expected) << c.name;
}

TEST(PropertyListXmlGuard, LimitsElementsAndDictionaryWidth)
{
    // The entry limit is inclusive. This case also needs a dictionary of that width to stay within
    // the element limit, since both limits give TooLarge; raising the entry limit alone could make
    // it fail.
    EXPECT_EQ(PropertyListXmlGuard::check(dictionaryWithEntries(PropertyListXmlGuard::kMaximumDictionaryEntries)),
              Verdict::Accepted);
    EXPECT_EQ(PropertyListXmlGuard::check(dictionaryWithEntries(PropertyListXmlGuard::kMaximumDictionaryEntries + 1)),
              Verdict::TooLarge);
    // One <true/> is 7 bytes long, so cutting 7 bytes off the end below removes exactly one
    // element.
    const QByteArray manyElements = QByteArray("<true/>").repeated(PropertyListReader::kMaximumNodeCount);
    // The enclosing array counts as an element too. Were the limit 10, 9 values and the array
    // would make 10 and pass, while all 10 values and the array would make 11 and be refused.
    EXPECT_EQ(PropertyListXmlGuard::check(plist("<array>" + manyElements.left(manyElements.size() - 7) + "</array>")),
              Verdict::Accepted);
    EXPECT_EQ(PropertyListXmlGuard::check(plist("<array>" + manyElements + "</array>")), Verdict::TooLarge);
}
