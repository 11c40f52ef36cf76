/*
 * Checks how the paths for devices, logs and downloads are derived from a home directory. Most
 * cases pass an invented home to forHome() and compare strings, so those directories need not
 * exist. The last one takes the home from the HOME variable and uses a SimulatorHome on disk.
 */
#include "TWLocations.h"

#include "Bundle.h"
#include "EnvironmentOverride.h"
#include "SimulatorHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(TWLocations, TheDevicesDirectoryIsInTheRealHome)
{
    // The running program's own container, relative to the home. The bundle identifier is
    // dereferenced unchecked, so the test program must have one.
    const QString own = QStringLiteral("Library/Containers/") + *Bundle::mainBundle()->bundleIdentifier();
    // A trailing slash adds no second slash, and the program's own container is cut off with or
    // without /Data. Another application's container stays, and so does one whose identifier
    // merely begins with ours, as with "Helper" appended: the match must end at a path component.
    const struct {
        QString home;
        QString expected;
    } cases[] = {
        {QStringLiteral("/Users/u"), QStringLiteral("/Users/u/Library/Developer/CoreSimulator/Devices")},
        {QStringLiteral("/Users/u/"), QStringLiteral("/Users/u/Library/Developer/CoreSimulator/Devices")},
        {QStringLiteral("/Users/u/") + own + QStringLiteral("/Data"),
         QStringLiteral("/Users/u/Library/Developer/CoreSimulator/Devices")},
        {QStringLiteral("/Users/u/") + own, QStringLiteral("/Users/u/Library/Developer/CoreSimulator/Devices")},
        {QStringLiteral("/Users/u/Library/Containers/com.other.App/Data"),
         QStringLiteral("/Users/u/Library/Containers/com.other.App/Data/Library/Developer/CoreSimulator/Devices")},
        {QStringLiteral("/Users/u/") + own + QStringLiteral("Helper/Data"),
         QStringLiteral("/Users/u/") + own + QStringLiteral("Helper/Data/Library/Developer/CoreSimulator/Devices")},
    };
    for (const auto& row : cases)
        EXPECT_EQ(TWLocations::forHome(row.home).devicesDirectory(), row.expected) << row.home.toStdString();
}

TEST(TWLocations, TheThreeDeviceSetsComeMainSetFirst)
{
    const QList<TWDeviceSet> sets = TWLocations::forHome(QStringLiteral("/Users/u")).deviceSets();
    // List equality goes by position, so this fixes the order as well as the paths.
    const QList<TWDeviceSet> expected = {
        TWDeviceSet(TWDeviceSet::kDevices, QStringLiteral("/Users/u/Library/Developer/CoreSimulator/Devices")),
        TWDeviceSet(TWDeviceSet::kPreviews, QStringLiteral("/Users/u/Library/Developer/Xcode/UserData/Previews/Simulator Devices")),
        TWDeviceSet(TWDeviceSet::kTests, QStringLiteral("/Users/u/Library/Developer/XCTestDevices")),
    };
    EXPECT_EQ(sets, expected);
}

TEST(TWLocations, TheLogStaysInTheSandboxedHomeWhileTheDevicesAreInTheRealOne)
{
    const QString sandboxed = QStringLiteral("/Users/u/Library/Containers/") + *Bundle::mainBundle()->bundleIdentifier()
                              + QStringLiteral("/Data");
    const TWLocations locations = TWLocations::forHome(sandboxed);
    EXPECT_EQ(locations.home(), sandboxed);
    // The real home ends in a slash here, while home() returns the string as it was given.
    EXPECT_EQ(locations.realHome(), QStringLiteral("/Users/u/"));
    EXPECT_EQ(locations.logFile(), sandboxed + QStringLiteral("/Library/Logs/Tarnwick/Tarnwick.log"));
    EXPECT_EQ(locations.downloads(), sandboxed + QStringLiteral("/Downloads"));
}

TEST(TWLocations, TheEnvironmentIsReadWhenTheyAreMadeAndNeverAgain)
{
    SimulatorHome home;
    ASSERT_TRUE(home.isValid());
    EnvironmentOverride environment("HOME", QFile::encodeName(home.home()));
    const TWLocations locations = TWLocations::fromEnvironment();
    // Changed after the locations were made. Had any getter read HOME again, the checks below
    // would see /elsewhere.
    environment.set("/elsewhere");
    EXPECT_EQ(locations.home(), home.home());
    EXPECT_EQ(locations.devicesDirectory(), home.devicesPath());
    EXPECT_EQ(locations.logFile(), home.home() + QStringLiteral("/Library/Logs/Tarnwick/Tarnwick.log"));
}

}
