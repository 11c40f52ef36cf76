#include "DisplayWidth.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(DisplayWidthTest, CountsTerminalCellsByUserPerceivedCharacter)
{
    const struct {
        QString text;
        qsizetype cells;
    } cases[] = {
        {u""_s, 0},
        {u"Notes"_s, 5},
        {u"\u65e5\u8a18"_s, 4},                // CJK ideographs are wide
        {u"\ud55c\uae00"_s, 4},                // so are Hangul syllables
        {u"\uff21\uff22"_s, 4},                // and fullwidth Latin letters
        {u"\uff71"_s, 1},                      // but halfwidth katakana is narrow
        {u"e\u0301"_s, 1},                     // a combining mark joins its base
        {u"\u0301"_s, 0},                      // and alone takes no cell
        {u"\U0001F600"_s, 2},                  // an emoji shown as a picture
        {u"\u2764\ufe0f"_s, 2},                // a text symbol asked to be one
        {u"\u2764"_s, 1},                      // the same symbol as text
        {u"\U0001F468\u200d\U0001F469"_s, 2},  // a joined sequence is one picture
        {u"a\u200bb"_s, 2},                    // a zero-width space takes none
        {u"\u00e9\u00b1"_s, 2},                // ambiguous widths count one
    };
    for (const auto& row : cases)
        EXPECT_EQ(DisplayWidth::of(row.text), row.cells) << row.text.toStdString();
}

TEST(DisplayWidthTest, ClustersCoverTheTextInOrder)
{
    const QList<DisplayWidth::Cluster> clusters = DisplayWidth::clusters(u"a\u65e5e\u0301\U0001F600"_s);
    ASSERT_EQ(clusters.size(), 4);
    const qsizetype expected[][3] = {{0, 1, 1}, {1, 1, 2}, {2, 2, 1}, {4, 2, 2}};
    for (qsizetype index = 0; index < clusters.size(); ++index) {
        EXPECT_EQ(clusters[index].position, expected[index][0]) << index;
        EXPECT_EQ(clusters[index].length, expected[index][1]) << index;
        EXPECT_EQ(clusters[index].cells, expected[index][2]) << index;
    }
}

}
