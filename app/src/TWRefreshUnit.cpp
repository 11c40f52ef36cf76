#include "TWRefreshUnit.h"

#include "TWSimulatorApplication.h"

#include <QStringList>

namespace {

// The path below the directory ("" for the directory itself); absent when it is not inside it.
std::optional<QString> relativePath(const QString& path, const QString& directory)
{
    if (path == directory)
        return QString();
    if (path.size() > directory.size() && path.startsWith(directory) && path[directory.size()] == u'/')
        return path.mid(directory.size() + 1);
    return std::nullopt;
}

// The device's data-container folder, as components below the device directory.
const QStringList kDataContainerFolder = {QStringLiteral("data"), QStringLiteral("Containers"), QStringLiteral("Data"),
                                          QStringLiteral("Application")};

bool isInDataContainer(const QStringList& parts)
{
    if (parts.size() < kDataContainerFolder.size() + 2)
        return false;
    for (qsizetype index = 0; index < kDataContainerFolder.size(); ++index) {
        if (parts[index + 1] != kDataContainerFolder[index])
            return false;
    }
    return true;
}

TWRefreshUnit unitInSet(const DirectoryWatcher::Event& event, const QString& setPath, const QString& relative)
{
    if (relative.isEmpty())
        return {TWRefreshUnit::Kind::Listing, setPath, {}, {}};
    const QStringList parts = relative.split(u'/');
    // An entry of the set's own directory came or went.
    if (parts.size() == 1 && event.directory == setPath)
        return {TWRefreshUnit::Kind::Listing, setPath, {}, {}};
    if (isInDataContainer(parts))
        return {TWRefreshUnit::Kind::DataContainer, setPath, parts[0], parts[kDataContainerFolder.size() + 1]};
    return {TWRefreshUnit::Kind::Device, setPath, parts[0], {}};
}

}

std::optional<TWRefreshUnit> TWRefreshUnit::forChange(const DirectoryWatcher::Event& event, const QList<TWDeviceSet>& sets,
                                                      const std::optional<QString>& downloads)
{
    if (event.change == DirectoryWatcher::Change::Overflow)
        return everything();
    if (downloads) {
        if (const std::optional<QString> relative = relativePath(event.path, *downloads)) {
            // Only packages and what lies inside them are shown; a download in progress is not.
            if (!relative->isEmpty() && !TWSimulatorApplication::isPackageName(relative->section(u'/', 0, 0)))
                return std::nullopt;
            return TWRefreshUnit{Kind::Packages, {}, {}, {}};
        }
    }
    for (const TWDeviceSet& deviceSet : sets) {
        if (const std::optional<QString> relative = relativePath(event.path, deviceSet.path()))
            return unitInSet(event, deviceSet.path(), *relative);
    }
    return everything();
}
