/*
 * Derives the program's paths from a home directory. The constructor works out the real home once,
 * and the device set paths are built from that, while the log path is built from the home as
 * given. The two factories differ in where the home and Downloads come from.
 */
#include "TWLocations.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "StandardPaths.h"

namespace {

// Whether the text occurs in the path as whole components: "/Containers/org.app" matches
// in ".../Containers/org.app/Data" but not in ".../Containers/org.application".
qsizetype indexOfComponents(const QString& path, const QString& text)
{
    for (qsizetype index = path.indexOf(text); index >= 0; index = path.indexOf(text, index + 1)) {
        // A match that ends inside a component is passed over and the search goes on one character
        // later, so a whole match further along is still found.
        const qsizetype end = index + text.size();
        if (end == path.size() || path[end] == u'/')
            return index;
    }
    return -1;
}

std::optional<QString> logFileUnder(const QString& home)
{
    return DXLCLLogFile::defaultPathWithPathPrefix(
        StandardPaths::appendingPathComponent(home, QStringLiteral("Library/Logs")), std::nullopt);
}

}

TWLocations TWLocations::fromEnvironment()
{
    const QString home = StandardPaths::homeDirectory();
    // Downloads is asked of the platform here, whereas forHome places it under the given home.
    return TWLocations(home, StandardPaths::downloadsDirectory(), logFileUnder(home));
}

TWLocations TWLocations::forHome(const QString& home)
{
    return TWLocations(home, StandardPaths::appendingPathComponent(home, QStringLiteral("Downloads")), logFileUnder(home));
}

TWLocations::TWLocations(QString home, std::optional<QString> downloads, std::optional<QString> logFile)
    : m_home(std::move(home))
    , m_realHome(realHomeOf(m_home, Bundle::mainBundle()->bundleIdentifier()))
    , m_downloads(std::move(downloads))
    , m_logFile(std::move(logFile))
{
}

QString TWLocations::realHomeOf(const QString& home, const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier)
        return home;
    // For the identifier org.app, "/Users/u/Library/Containers/org.app/Data" matches at "Library",
    // so what is kept is "/Users/u/".
    const qsizetype container = indexOfComponents(home, QStringLiteral("Library/Containers/") + *bundleIdentifier);
    return container >= 0 ? home.left(container) : home;
}

QString TWLocations::devicesDirectory() const
{
    return StandardPaths::appendingPathComponent(m_realHome, QStringLiteral("Library/Developer/CoreSimulator/Devices"));
}

QList<TWDeviceSet> TWLocations::deviceSets() const
{
    return {
        TWDeviceSet(TWDeviceSet::kDevices, devicesDirectory()),
        TWDeviceSet(TWDeviceSet::kPreviews,
                    StandardPaths::appendingPathComponent(
                        m_realHome, QStringLiteral("Library/Developer/Xcode/UserData/Previews/Simulator Devices"))),
        TWDeviceSet(TWDeviceSet::kTests,
                    StandardPaths::appendingPathComponent(m_realHome, QStringLiteral("Library/Developer/XCTestDevices"))),
    };
}
