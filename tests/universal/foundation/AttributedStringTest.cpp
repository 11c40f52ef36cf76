/*
 * Checks that appended text joins the last run when the attributes are equal, that empty text
 * leaves no run, and that the static helpers give a whole text one set of attributes.
 */
#include "AttributedString.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AttributedString, RunsWithEqualAttributesMerge)
{
    const QVariantMap bold{{u"font"_s, u"bold"_s}};
    const QVariantMap light{{u"font"_s, u"light"_s}};
    AttributedString text(u"05:30"_s, bold);
    text.append(u" "_s, light);
    text.append(u"min/km"_s, light);
    // An empty text must not open a bold run here. The bold mark after it still starts a new run,
    // since the last one is light.
    text.append(QString(), bold);
    text.append(AttributedString(u"!"_s, bold));
    EXPECT_EQ(text.string(), u"05:30 min/km!"_s);
    const QList<AttributedString::Run> expected{{u"05:30"_s, bold}, {u" min/km"_s, light}, {u"!"_s, bold}};
    EXPECT_EQ(text.runs(), expected);
    EXPECT_TRUE(AttributedString().isEmpty());
}

TEST(AttributedString, ClassHelpersStyleAWholeText)
{
    const QVariantMap bold{{u"font"_s, u"bold"_s}};
    struct Case {
        const char* name;
        AttributedString text;
        QString string;
    };
    // 5.25 lies exactly halfway and is expected as 5.2, rounded to the even digit. The plain
    // string helper must leave %@ alone.
    const Case cases[] = {
        {"format", AttributedString::attributedStringWithFormat(bold, "%@ %.1f %d%%", u"pace"_s, 5.25, 12),
         u"pace 5.2 12%"_s},
        {"format text", AttributedString::attributedStringWithFormat(bold, u"%@"_s, u"min/km"_s), u"min/km"_s},
        {"format without arguments", AttributedString::attributedStringWithFormat(bold, "none"), u"none"_s},
        {"string", AttributedString::attributedStringWithString(bold, u"05:30 %@"_s), u"05:30 %@"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.text.runs(), (QList<AttributedString::Run>{{c.string, bold}})) << c.name;
    }
    EXPECT_TRUE(AttributedString::attributedStringWithString(bold, QString()).isEmpty());
    EXPECT_TRUE(AttributedString::attributedStringWithFormat(bold, "%@", QString()).isEmpty());
}
