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
    text.append(QString(), bold);
    text.append(AttributedString(u"!"_s, bold));
    EXPECT_EQ(text.string(), u"05:30 min/km!"_s);
    const QList<AttributedString::Run> expected{{u"05:30"_s, bold}, {u" min/km"_s, light}, {u"!"_s, bold}};
    EXPECT_EQ(text.runs(), expected);
    EXPECT_TRUE(AttributedString().isEmpty());
}
