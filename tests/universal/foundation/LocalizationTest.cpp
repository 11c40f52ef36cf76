/*
 * Checks that a lookup answers the table's text, else the given default, else the key.
 */
#include "Localization.h"

#include <gtest/gtest.h>

TEST(Localization, FallsBackToDefaultThenToTheKey)
{
    Localization::setTable({{QStringLiteral("None"), QStringLiteral("Keine")}});
    EXPECT_EQ(Localization::localizedString(QStringLiteral("None")), QStringLiteral("Keine"));
    EXPECT_EQ(Localization::localizedString(QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    EXPECT_EQ(Localization::localizedString(QStringLiteral("Unknown"), QStringLiteral("?")), QStringLiteral("?"));
    // An empty table replaces the old one instead of adding to it, so "None" loses its
    // translation.
    Localization::setTable({});
    EXPECT_EQ(Localization::localizedString(QStringLiteral("None")), QStringLiteral("None"));
}
