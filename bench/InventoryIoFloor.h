#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The file-system work of one inventory refresh and nothing else: the same
// directories listed, the same entries examined and the same files read, on
// one thread, with Downloads read once per device (as the refresh once did)
// or once per refresh (as it does now), with plain POSIX calls
// (opendir/readdir, fstatat/stat, open/read) and no parsing, no text
// conversion and no objects. It is the floor a refresh cannot go below.
//
// Every file the refresh reads is read here too, with the same bytes: whole
// property lists and icons, and of an executable only the parts its
// entitlements section is found in. What a refresh only knows by parsing
// (which data containers the launch-services maps name, which packages
// carry an identifier, which icons an Info.plist names, where an
// executable's section lies, which containers are found by their metadata)
// is learnt once, when the floor is planned, not while it runs. The
// placeholder icon, read once per process, is left out.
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
    // A file read whole, or only the parts given (offset, length).
    struct FileRead {
        std::string path;
        std::vector<std::pair<uint64_t, uint64_t>> parts;
    };

    struct MappedContainers {
        std::vector<std::string> paths;
        std::unordered_set<std::string> names;
    };

    void runDevice(const std::string& identifier, Downloads downloads, Counts& counts) const;
    void runDownloads(Counts& counts) const;
    void runDataContainers(const std::string& device, Counts& counts) const;
    void runBundleContainer(const std::string& container, Counts& counts) const;
    void runAppGroups(const std::string& device, Counts& counts) const;

    void planDevice(const std::string& device);
    void planBundle(const std::string& bundle, const std::string& info);

    std::string m_devicesDirectory;
    std::string m_downloadsDirectory;
    // Device identifier → the "Container" paths of its launch-services map.
    std::unordered_map<std::string, MappedContainers> m_mappedContainers;
    // Package names whose AppDataInfo.plist records an identifier.
    std::unordered_set<std::string> m_describedPackages;
    // An application's Info.plist → the icons and entitlements read after it.
    std::unordered_map<std::string, std::vector<FileRead>> m_bundleReads;
    // Data and app-group containers whose metadata is read.
    std::unordered_set<std::string> m_containersReadForMetadata;
};
