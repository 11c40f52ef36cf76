#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The file-system work of one inventory refresh and nothing else: the same
// directories listed, the same entries examined and the same files read, on
// one thread, with Downloads read once per device (as the refresh once did)
// or once per refresh (as it does now), with plain POSIX calls
// (opendir/readdir, fstatat/stat, open/read) and no parsing, no text
// conversion and no objects. It is the floor a refresh cannot go below.
//
// What a refresh only knows by parsing (which data containers the
// launch-services maps name, which packages carry an identifier) is learnt
// once, when the floor is planned, not while it runs.
class InventoryIoFloor {
public:
    struct Counts {
        uint64_t directoriesListed = 0;
        uint64_t entriesExamined = 0;
        uint64_t filesRead = 0;
        uint64_t bytesRead = 0;
    };

    enum class Downloads { PerDevice, OncePerRefresh };

    // Plans the floor for the devices base directory and Downloads folder that the inventory uses.
    static InventoryIoFloor planForCurrentHome();

    Counts run(Downloads downloads) const;

private:
    struct MappedContainers {
        std::vector<std::string> paths;
        std::unordered_set<std::string> names;
    };

    void runDevice(const std::string& identifier, Downloads downloads, Counts& counts) const;
    void runDownloads(Counts& counts) const;
    void runDataContainers(const std::string& device, Counts& counts) const;
    void runBundleContainer(const std::string& container, Counts& counts) const;

    std::string m_devicesDirectory;
    std::string m_downloadsDirectory;
    // Device identifier → the "Container" paths of its launch-services map.
    std::unordered_map<std::string, MappedContainers> m_mappedContainers;
    // Package names whose AppDataInfo.plist records an identifier.
    std::unordered_set<std::string> m_describedPackages;
};
