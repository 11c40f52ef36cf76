/*
 * Stores a byte array and a string at a path in a temporary folder, selects that path again and
 * checks that each value comes back through its own getter and not through the other's. Removed
 * and absent keys must then give nothing.
 */
#include "UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UserDefaults, KeepsDataAndTextAcrossStoresAndRemovesKeys)
{
    QTemporaryDir directory;
    const QString store = directory.filePath(QStringLiteral("defaults.ini"));
    UserDefaults::useStoreAtPath(store);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The length is spelled out because the data starts with a null byte, where a plain C string
    // would end: two bytes and "/path" make 7.
    const QByteArray bytes("\x00\xff/path", 7);
    defaults.setObject(bytes, QStringLiteral("kData"));
    defaults.setObject(QStringLiteral("/Users/u/Devices"), QStringLiteral("kText"));
    defaults.synchronize();

    UserDefaults::useStoreAtPath(store);
    UserDefaults& reopened = UserDefaults::standardUserDefaults();
    EXPECT_EQ(reopened.dataForKey(QStringLiteral("kData")), bytes);
    EXPECT_EQ(reopened.stringForKey(QStringLiteral("kText")), QStringLiteral("/Users/u/Devices"));
    EXPECT_FALSE(reopened.dataForKey(QStringLiteral("kText")));
    EXPECT_FALSE(reopened.stringForKey(QStringLiteral("kData")));

    reopened.removeObjectForKey(QStringLiteral("kData"));
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("kData")).isValid());
    EXPECT_FALSE(reopened.stringForKey(QStringLiteral("missing")));
    // Written while the folder exists, not when the store goes at the end of the process.
    reopened.synchronize();
}
