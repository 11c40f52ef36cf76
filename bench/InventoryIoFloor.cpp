/*
 * Replays, with bare system calls, the directory listings, attribute lookups and file reads that a
 * refresh makes over the simulator devices and the downloads folder, and tallies them in Counts.
 * Work is split in two: planForCurrentHome uses the program's own readers to find out which files
 * a refresh needs, and run then repeats that access without parsing what it reads. The plan is
 * kept in maps and sets keyed by path or name, so both halves must spell a path identically and
 * walk entries in the same order. The plan is a snapshot: after the home changes, make a new one
 * before calling run.
 */
#include "InventoryIoFloor.h"

#include "FileManager.h"
#include "MachOReader.h"
#include "PropertyListReader.h"
#include "StandardPaths.h"
#include "TWDecodedImages.h"
#include "TWDocumentsSurveys.h"
#include "TWLocations.h"
#include "TWPropertyListValue.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"

#include <QFile>
#include <QVariant>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Counts = InventoryIoFloor::Counts;

// Does no normalizing: a doubled or trailing slash in either part stays, and the result would then
// miss its key in the plan.
std::string join(const std::string& directory, const std::string& name)
{
    return directory + '/' + name;
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    // The size test comes first because the subtraction is unsigned and would wrap for a short
    // text. For "load.xcappdata" and "xcappdata" the comparison starts at 14 - 9 = 5.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isDotOrDotDot(const char* name)
{
    // The tests short-circuit, so name[2] is read only after name[1] proved to be a dot; a hidden
    // name such as ".a" or "..a" is not matched.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The entry names of a directory; with `examine`, also each entry's own attributes, as a survey reads them.
std::vector<std::string> list(const std::string& path, Counts& counts, bool examine = false)
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(path.c_str());
    // A directory that cannot be opened gives the same empty list as an empty one, but is not
    // counted as listed.
    if (!directory)
        return names;
    ++counts.directoriesListed;
    while (const dirent* entry = ::readdir(directory)) {
        if (isDotOrDotDot(entry->d_name))
            continue;
        if (examine) {
            struct stat status;
            // Looks the entry up relative to the open directory and without following links, so a
            // link is examined itself. An entry that vanished since readdir is not counted, yet
            // its name is still returned.
            if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
                ++counts.entriesExamined;
        }
        // Names come in readdir's order, which is unspecified; callers that depend on an order
        // sort them.
        names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

void survey(const std::string& documents, Counts& counts)
{
    // The names are dropped: the listing and the per-entry lookups are the work wanted here, and
    // Counts keeps the tally.
    list(documents, counts, true);
}

bool exists(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link whose target is gone counts as missing. These lookups are not
    // tallied.
    return ::stat(path.c_str(), &status) == 0;
}

// Reads the whole file into a scratch buffer; false when it cannot be opened.
bool read(const std::string& path, Counts& counts)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[64 * 1024];
    ssize_t chunk;
    // Each chunk overwrites the last, as only the transfer matters. A result of 0 (end of file) or
    // below (error) ends the loop, and the file still counts as read.
    while ((chunk = ::read(file, buffer, sizeof buffer)) > 0)
        counts.bytesRead += uint64_t(chunk);
    ::close(file);
    ++counts.filesRead;
    return true;
}

// Reads only the given parts of the file, each with one pread per 64 KiB.
bool readParts(const std::string& path, const std::vector<std::pair<uint64_t, uint64_t>>& parts, Counts& counts)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char buffer[64 * 1024];
    for (const auto& [offset, length] : parts) {
        // A part of 150,000 bytes takes three calls: 65,536, 65,536 and 18,928 bytes. A short read
        // just advances done by what arrived.
        for (uint64_t done = 0; done < length;) {
            const ssize_t chunk = ::pread(file, buffer, std::min<uint64_t>(sizeof buffer, length - done), off_t(offset + done));
            // Without this, a part reaching past the end of the file would loop forever. It leaves
            // the current part only; the next one is still tried.
            if (chunk <= 0)
                break;
            done += uint64_t(chunk);
            counts.bytesRead += uint64_t(chunk);
        }
    }
    ::close(file);
    ++counts.filesRead;
    return true;
}

std::string native(const QString& path)
{
    // Plan keys are made from these encoded bytes, the form in which readdir returns names, so the
    // two can be compared directly.
    return QFile::encodeName(path).toStdString();
}

QString fromNative(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

bool isLink(const std::string& path)
{
    struct stat status;
    // lstat looks at the entry itself; stat would report the link's target and never a link.
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

const char* const kContainerMetadata = ".com.apple.mobile_container_manager.metadata.plist";

}

InventoryIoFloor InventoryIoFloor::planForCurrentHome()
{
    InventoryIoFloor floor;
    const TWLocations locations = TWLocations::fromEnvironment();
    // Only the first device set is planned and later run.
    const TWDeviceSet mainSet = locations.deviceSets().first();
    floor.m_devicesDirectory = native(mainSet.path());
    // Without a downloads folder this stays empty, which makes runDownloads return at once.
    floor.m_downloadsDirectory = native(locations.downloads().value_or(QString()));

    for (const QString& identifier : FileManager::contentsOfDirectory(mainSet.path())) {
        const TWSimulatorDevice device(identifier, mainSet);
        const std::optional<QVariantMap> map = PropertyListReader::readDictionaryFile(device.applicationLaunchMapPath());
        // Indexing creates the entry even when the map file cannot be read, so such a device has
        // empty lists.
        MappedContainers& mapped = floor.m_mappedContainers[native(identifier)];
        for (const QVariant& entry : map.value_or(QVariantMap()).value(QStringLiteral("User")).toMap()) {
            const QString container = entry.toMap().value(QStringLiteral("Container")).toString();
            if (container.isEmpty())
                continue;
            // Both forms are needed: run surveys the mapped containers by path, then skips them by
            // name when it lists the data folder, so none is surveyed twice.
            mapped.paths.push_back(native(container));
            mapped.names.insert(native(StandardPaths::lastPathComponent(container)));
        }
        // Must follow the loop above, because planDevice consults this device's mapped names.
        floor.planDevice(native(device.path()));
    }

    const std::optional<QString>& downloads = locations.downloads();
    for (const QString& name : downloads ? FileManager::contentsOfDirectory(*downloads) : QStringList()) {
        const std::optional<QVariantMap> info =
            PropertyListReader::readDictionaryFile(*downloads + u'/' + name + QStringLiteral("/AppDataInfo.plist"));
        // A package whose identifier is missing or not a string stays out of the set; run reads
        // its AppDataInfo.plist but does not survey its Documents.
        if (info && info->value(QStringLiteral("CFBundleIdentifier")).typeId() == QMetaType::QString)
            floor.m_describedPackages.insert(native(name));
    }
    return floor;
}

// What the refresh reads of a device beyond its listings, the launch-services map and the Info.plists.
void InventoryIoFloor::planDevice(const std::string& device)
{
    // Listings made while planning are tallied here and thrown away, so they never enter a run's
    // figures.
    Counts ignored;
    const std::string bundles = join(device, "data/Containers/Bundle/Application");
    const std::vector<std::string> containers = list(bundles, ignored);
    // The same early exit as in runDevice: with no bundle containers, nothing further of the
    // device is visited.
    if (containers.empty())
        return;
    const std::string identifier = device.substr(device.rfind('/') + 1);
    const MappedContainers& mapped = m_mappedContainers[identifier];
    const std::string data = join(device, "data/Containers/Data/Application");
    TWDocumentsSurveys surveys;
    for (const std::string& name : list(data, ignored)) {
        const std::string container = join(data, name);
        if (mapped.names.contains(name) || isLink(container))
            continue;
        // A marker in Documents names the owner; only the others are looked up in their metadata.
        const TWDocumentsSurvey survey = surveys.surveyOfFolder(fromNative(join(container, "Documents")));
        if (survey.fileCount == 0 || !survey.markedIdentifier)
            m_containersReadForMetadata.insert(container);
    }
    const std::string groups = join(device, "data/Containers/Shared/AppGroup");
    for (const std::string& name : list(groups, ignored)) {
        // Links are left out of the plan, so runAppGroups does not read metadata through them.
        if (!isLink(join(groups, name)))
            m_containersReadForMetadata.insert(join(groups, name));
    }
    for (const std::string& container : containers) {
        std::vector<std::string> entries = list(join(bundles, container), ignored);
        // Sorted as in runBundleContainer, so both settle on the same Info.plist; that path is the
        // key under which the bundle's reads are found.
        std::sort(entries.begin(), entries.end());
        for (const std::string& entry : entries) {
            const std::string bundle = join(join(bundles, container), entry);
            if (exists(join(bundle, "Info.plist"))) {
                planBundle(bundle, join(bundle, "Info.plist"));
                break;
            }
        }
    }
}

// The icons up to the first that gives an image, then the archived entitlements, or the executable's
// headers and section when there are none.
void InventoryIoFloor::planBundle(const std::string& bundle, const std::string& infoPath)
{
    const std::optional<QVariantMap> info = PropertyListReader::readDictionaryFile(fromNative(infoPath));
    // Returning before the map is touched leaves the bundle without an entry, and run then reads
    // its Info.plist alone.
    if (!info)
        return;
    std::vector<FileRead>& reads = m_bundleReads[infoPath];
    const QString bundlePath = fromNative(bundle);
    bool decoded = false;
    for (const QString& key : {QStringLiteral("CFBundleIcons~ipad"), QStringLiteral("CFBundleIcons")}) {
        for (const QVariant& iconSet : TWPropertyListValue::dictionaryForKey(*info, key).value_or(QVariantMap())) {
            if (iconSet.typeId() != QMetaType::QVariantMap)
                continue;
            const std::optional<QStringList> names =
                TWPropertyListValue::stringsForKey(iconSet.toMap(), QStringLiteral("CFBundleIconFiles"));
            for (const QString& name : names.value_or(QStringList())) {
                QString icon = bundlePath + u'/' + name + QStringLiteral("@2x.png");
                if (!FileManager::fileExists(icon))
                    icon = bundlePath + u'/' + name + QStringLiteral(".png");
                if (!FileManager::fileExists(icon))
                    continue;
                // Recorded before decoding, since an icon that turns out not to be an image has
                // been read all the same. Empty parts stand for the whole file.
                reads.push_back({native(icon), {}});
                const std::optional<QByteArray> bytes =
                    FileManager::contentsOfRegularFile(icon, TWSimulatorApplication::kMaximumIconFileSize);
                decoded = bytes && !TWDecodedImages::imageFromData(*bytes, icon).isNull();
                if (decoded)
                    break;
            }
            if (decoded)
                break;
        }
        if (decoded)
            break;
    }
    const std::string archived = join(bundle, "archived-expanded-entitlements.xcent");
    if (exists(archived)) {
        reads.push_back({archived, {}});
        // An archive that does not parse stays in the plan, and the executable is planned as well.
        if (PropertyListReader::readDictionaryFile(fromNative(archived)))
            return;
    }
    const std::optional<QString> executable = TWPropertyListValue::stringForKey(*info, QStringLiteral("CFBundleExecutable"));
    // The name must be a single path component, so the path built from it stays directly inside
    // the bundle.
    if (!executable || executable->isEmpty() || executable->contains(u'/') || *executable == u'.'
        || *executable == QStringLiteral(".."))
        return;
    const QString path = bundlePath + u'/' + *executable;
    // Loaded whole during planning only, so the callback below can answer from memory; run reads
    // just the ranges noted.
    const std::optional<QByteArray> bytes = FileManager::contentsOfRegularFile(path, 1 << 30);
    if (!bytes)
        return;
    FileRead read{native(path), {}};
    MachOReader::sectionInParts(
        uint64_t(bytes->size()),
        [&](uint64_t offset, uint64_t length) {
            // Notes each range in the order it is asked for, and returns the real bytes because
            // the reader needs them to decide where to look next.
            read.parts.emplace_back(offset, length);
            return std::optional<QByteArray>(bytes->mid(qsizetype(offset), qsizetype(length)));
        },
        QByteArrayLiteral("__TEXT"), QByteArrayLiteral("__entitlements"));
    reads.push_back(std::move(read));
}

InventoryIoFloor::Counts InventoryIoFloor::run(Downloads downloads) const
{
    Counts counts;
    const std::vector<std::string> identifiers = list(m_devicesDirectory, counts);
    // Downloads are visited either once here, after the device listing, or once per device in
    // runDevice, never both.
    if (downloads == Downloads::OncePerRefresh)
        runDownloads(counts);
    for (const std::string& identifier : identifiers)
        runDevice(identifier, downloads, counts);
    return counts;
}

void InventoryIoFloor::runDevice(const std::string& identifier, Downloads downloads, Counts& counts) const
{
    const std::string device = join(m_devicesDirectory, identifier);
    // Also the test for a device: an entry without a readable device.plist ends here, before its
    // share of the downloads work.
    if (!read(join(device, "device.plist"), counts))
        return;
    const std::string bundles = join(device, "data/Containers/Bundle/Application");
    const std::vector<std::string> containers = list(bundles, counts);
    // Placed before the empty check, so a device with no applications still pays for the downloads
    // when they are read per device.
    if (downloads == Downloads::PerDevice)
        runDownloads(counts);
    if (containers.empty())
        return;
    runDataContainers(identifier, counts);
    runAppGroups(device, counts);
    for (const std::string& container : containers)
        runBundleContainer(join(bundles, container), counts);
}

void InventoryIoFloor::runDownloads(Counts& counts) const
{
    if (m_downloadsDirectory.empty())
        return;
    for (const std::string& name : list(m_downloadsDirectory, counts)) {
        if (!endsWith(name, "xcappdata"))
            continue;
        const std::string package = join(m_downloadsDirectory, name);
        read(join(package, "AppDataInfo.plist"), counts);
        if (!m_describedPackages.contains(name))
            continue;
        const std::string documents = join(package, "AppData/Documents");
        survey(documents, counts);
        // The result is unused; the call is made for its cost and is not tallied.
        struct stat status;
        ::lstat(documents.c_str(), &status);
    }
}

void InventoryIoFloor::runDataContainers(const std::string& identifier, Counts& counts) const
{
    const std::string device = join(m_devicesDirectory, identifier);
    read(join(device, "data/Library/MobileInstallation/LastLaunchServicesMap.plist"), counts);
    // run is const and cannot insert, so a device absent from the plan, such as one added since,
    // falls back to this empty entry.
    static const MappedContainers none;
    const auto found = m_mappedContainers.find(identifier);
    const MappedContainers& mapped = found == m_mappedContainers.end() ? none : found->second;
    for (const std::string& container : mapped.paths) {
        // The launch-services map can name containers that are gone; those cost one stat and no
        // listing.
        if (exists(container))
            survey(join(container, "Documents"), counts);
    }
    const std::string data = join(device, "data/Containers/Data/Application");
    for (const std::string& name : list(data, counts)) {
        if (mapped.names.contains(name))
            continue;
        survey(join(join(data, name), "Documents"), counts);
        // The survey above is made for each unmapped folder, but metadata is read only where the
        // plan found no owner marked in Documents.
        if (m_containersReadForMetadata.contains(join(data, name)))
            read(join(join(data, name), kContainerMetadata), counts);
    }
}

void InventoryIoFloor::runAppGroups(const std::string& device, Counts& counts) const
{
    const std::string groups = join(device, "data/Containers/Shared/AppGroup");
    for (const std::string& name : list(groups, counts)) {
        if (m_containersReadForMetadata.contains(join(groups, name)))
            read(join(join(groups, name), kContainerMetadata), counts);
    }
}

void InventoryIoFloor::runBundleContainer(const std::string& container, Counts& counts) const
{
    // The refresh tries the entries in name order and stops at the first with an Info.plist.
    std::vector<std::string> entries = list(container, counts);
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries) {
        const std::string info = join(join(container, entry), "Info.plist");
        if (exists(info)) {
            read(info, counts);
            const auto planned = m_bundleReads.find(info);
            if (planned == m_bundleReads.end())
                return;
            for (const FileRead& file : planned->second) {
                // Icons and archived entitlements were planned without parts and are read whole;
                // an executable is read by its noted ranges.
                if (file.parts.empty())
                    read(file.path, counts);
                else
                    readParts(file.path, file.parts, counts);
            }
            // Later entries are not tried, even when the plan holds no reads for this one.
            return;
        }
    }
}
