/*
 * Reads a simulated device from its folder into a snapshot: its properties, its installed
 * applications, and the data and app-group containers tied to them. findApps gathers the
 * containers, then the applications, and attachApplications joins and sorts them. Updates leave a
 * snapshot's contents alone: withDataContainersRescanned and withDownloads build a new device
 * through assembled from the parts they keep. The surveys travel along in m_surveys, and a rescan
 * first forgets those of the containers named to it. The device owns its applications and they
 * refer back weakly, so a device must be held by a shared_ptr.
 */
#include "TWSimulatorDevice.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "Formatter.h"
#include "Localization.h"
#include "PropertyListReader.h"
#include "TWContainerMetadata.h"
#include "TWDocumentsSurveys.h"
#include "TWPropertyListValue.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The simulator's "state" value of a running device.
constexpr int kStateBooted = 3;

}

TWSimulatorDevice::TWSimulatorDevice(QString identifier, TWDeviceSet deviceSet)
    : m_identifier(std::move(identifier))
    , m_deviceSet(std::move(deviceSet))
{
}

std::shared_ptr<TWSimulatorDevice>
TWSimulatorDevice::deviceForIdentifier(const QString& identifier, const TWDeviceSet& deviceSet,
                                       const TWSimulatorApplication::DownloadContainerMap& downloads)
{
    auto device = std::make_shared<TWSimulatorDevice>(identifier, deviceSet);
    // Null means that device.plist could not be read. A device marked deleted or one without
    // applications is still returned.
    if (!device->findApps(downloads))
        return nullptr;
    return device;
}

QString TWSimulatorDevice::path() const
{
    return Formatter::format("%@/%@", m_deviceSet.path(), m_identifier);
}

QString TWSimulatorDevice::applicationBundlePath() const
{
    return Formatter::format("%@/%@/data/Containers/Bundle/Application", m_deviceSet.path(), m_identifier);
}

QString TWSimulatorDevice::applicationDataContainerPath() const
{
    return Formatter::format("%@/%@/data/Containers/Data/Application", m_deviceSet.path(), m_identifier);
}

QString TWSimulatorDevice::applicationLaunchMapPath() const
{
    return Formatter::format("%@/%@/data/Library/MobileInstallation/LastLaunchServicesMap.plist", m_deviceSet.path(),
                             m_identifier);
}

QString TWSimulatorDevice::appGroupContainerPath() const
{
    return Formatter::format("%@/%@/data/Containers/Shared/AppGroup", m_deviceSet.path(), m_identifier);
}

QString TWSimulatorDevice::deviceUID() const
{
    return TWPropertyListValue::stringForKey(m_info, QStringLiteral("UDID"))
        .value_or(Localization::localizedString(QStringLiteral("None")));
}

QString TWSimulatorDevice::deviceType() const
{
    return lastElemForKey(QStringLiteral("deviceType"), Localization::localizedString(QStringLiteral("None")));
}

TWRuntime TWSimulatorDevice::runtime() const
{
    const std::optional<QString> value = TWPropertyListValue::stringForKey(m_info, QStringLiteral("runtime"));
    return TWRuntime::fromIdentifierPiece(value ? std::optional(value->section(u'.', -1)) : std::nullopt);
}

QString TWSimulatorDevice::deviceRunTime() const
{
    return runtime().text();
}

QString TWSimulatorDevice::lastElemForKey(const QString& key, const QString& missing) const
{
    const std::optional<QString> value = TWPropertyListValue::stringForKey(m_info, key);
    if (!value)
        return missing;
    // Keeps what follows the last dot: "x.y.Some-Phone" becomes "Some-Phone". A value without a
    // dot is returned whole.
    return value->section(u'.', -1);
}

std::optional<int> TWSimulatorDevice::state() const
{
    const QVariant value = m_info.value(QStringLiteral("state"));
    const int type = value.typeId();
    // Only integer types are accepted, so a text "3" or a boolean gives no state instead of a
    // converted number.
    if (type != QMetaType::Int && type != QMetaType::LongLong && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    // Handled apart because the largest unsigned values do not fit the signed type used below. 3
    // passes; 2147483648, one above the int maximum, gives no state.
    if (type == QMetaType::ULongLong)
        return value.toULongLong() <= qulonglong(std::numeric_limits<int>::max()) ? std::optional<int>(value.toInt())
                                                                                   : std::nullopt;
    const qlonglong state = value.toLongLong();
    // Checked in 64 bits before narrowing. Without this, 4294967299, which is 2^32 + 3, would be
    // cut down to 3 and pass for a booted device.
    if (state < std::numeric_limits<int>::min() || state > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(state);
}

std::optional<QString> TWSimulatorDevice::stateName() const
{
    // The state number is the index, so the order matters, and "Booted" at index 3 has to agree
    // with kStateBooted.
    static const std::array<QString, 5> names{QStringLiteral("Creating"), QStringLiteral("Shutdown"),
                                              QStringLiteral("Booting"), QStringLiteral("Booted"),
                                              QStringLiteral("Shutting Down")};
    const std::optional<int> current = state();
    // With five names the valid states are 0 to 4; -1 or 5 gives no name instead of reading
    // outside the array.
    if (!current || *current < 0 || *current >= int(names.size()))
        return std::nullopt;
    return names[std::size_t(*current)];
}

bool TWSimulatorDevice::isBooted() const
{
    // An absent state compares unequal to a number, so such a device counts as not booted.
    return state() == kStateBooted;
}

bool TWSimulatorDevice::isIphone() const
{
    return m_name && m_name->contains(QStringLiteral("iPhone"));
}

bool TWSimulatorDevice::isSameDevice(const std::shared_ptr<const TWSimulatorDevice>& device) const
{
    // Compares identifiers alone, so two snapshots of one device match even when their contents
    // differ. The device set takes no part.
    return device && device->identifier() == m_identifier;
}

std::weak_ordering TWSimulatorDevice::compareToDevice(const TWSimulatorDevice& device, BootedDevices booted) const
{
    // Decides only when the caller asks for booted devices first and exactly one of the two is
    // booted. Otherwise runtime, number of applications and name decide, in that order.
    if (booted == BootedDevices::First && isBooted() != device.isBooted())
        return isBooted() ? std::weak_ordering::less : std::weak_ordering::greater;
    if (const std::weak_ordering byRuntime = runtime() <=> device.runtime(); byRuntime != 0)
        return byRuntime;
    // The larger count is reported as less, so a device with 12 applications comes before one with
    // 3.
    if (countOfApplications() != device.countOfApplications())
        return countOfApplications() > device.countOfApplications() ? std::weak_ordering::less
                                                                     : std::weak_ordering::greater;
    if (m_name && device.m_name)
        return QString::compare(*m_name, *device.m_name) <=> 0;
    return device.m_name.has_value() <=> m_name.has_value();
}

std::size_t TWSimulatorDevice::countOfApplications() const
{
    return m_applications ? m_applications->size() : 0;
}

bool TWSimulatorDevice::findApps(const TWSimulatorApplication::DownloadContainerMap& downloads)
{
    // Applications refer back to their device, so only a shared device can own them.
    const std::shared_ptr<TWSimulatorDevice> self = weak_from_this().lock();
    // No shared_ptr owns the device, as with one on the stack. Going on would create applications
    // whose device() is null.
    if (!self)
        return false;
    std::optional<QVariantMap> info = PropertyListReader::readDictionaryFile(Formatter::format("%@/device.plist", path()));
    if (!info)
        return false;
    m_info = std::move(*info);
    m_name = TWPropertyListValue::stringForKey(m_info, QStringLiteral("name"));
    // Counts as a successful read, but the applications, containers and directories to watch are
    // not looked up.
    if (isDeleted())
        return true;

    const QString bundlePath = applicationBundlePath();
    const QStringList bundleContainers = FileManager::contentsOfDirectory(bundlePath);
    noteDirectoriesToWatch(bundlePath, !bundleContainers.isEmpty());
    // Without applications nothing would use the containers, so they are not read. m_applications
    // is left absent rather than empty, and withDataContainersRescanned takes that as its sign to
    // return at once.
    if (bundleContainers.isEmpty()) {
        m_applications.reset();
        return true;
    }

    TWDocumentsSurveys surveys;
    // Both container maps must be set before attachApplications, which looks the applications up
    // in them. The surveys are moved into m_surveys only after appsDataContainers has used them; a
    // later rescan starts from there.
    m_dataContainers = appsDataContainers(surveys);
    m_surveys = std::move(surveys);
    m_appGroups = appGroupContainers();
    ApplicationList applications;
    applications.reserve(bundleContainers.size());
    for (const QString& bundleUID : bundleContainers)
        applications.push_back(TWSimulatorApplication::applicationFor(self, bundleUID));
    attachApplications(std::move(applications), downloads);
    return true;
}

void TWSimulatorDevice::attachApplications(ApplicationList applications,
                                           const TWSimulatorApplication::DownloadContainerMap& downloads)
{
    // The data container must be handed over before the sort below, which compares its dates. An
    // identifier without a container gives null here, and that application sorts behind those with
    // data.
    for (const std::shared_ptr<TWSimulatorApplication>& application : applications) {
        application->noticeDataContainer(m_dataContainers.value(application->appIdentifier()));
        application->noticeDownloadContainers(downloads);
        application->noticeAppGroups(m_appGroups);
    }
    // Stable, so applications that compare equal keep their incoming order: that of the directory
    // listing on a scan, that of the previous snapshot in assembled.
    std::stable_sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        return a->compareToApplication(*b) < 0;
    });
    m_applications = std::move(applications);
}

bool TWSimulatorDevice::isDeleted() const
{
    const QVariant deleted = m_info.value(QStringLiteral("isDeleted"));
    // Only a real boolean true counts; a number 1 or a text does not.
    return deleted.typeId() == QMetaType::Bool && deleted.toBool();
}

std::shared_ptr<TWSimulatorDevice>
TWSimulatorDevice::withDataContainersRescanned(const QSet<QString>& containers,
                                               const TWSimulatorApplication::DownloadContainerMap& downloads)
{
    // Without applications a scan reads no container.
    if (!m_applications)
        return shared_from_this();
    // The named containers are forgotten in a copy, so the surveys of this device stay as they
    // were while the new ones are gathered.
    TWDocumentsSurveys surveys = m_surveys;
    const QString dataPath = applicationDataContainerPath();
    for (const QString& container : containers)
        surveys.forgetContainer(Formatter::format("%@/%@", dataPath, container));
    DataContainerMap rescanned = appsDataContainers(surveys);
    // The loop below walks the new entries only and cannot notice a removed one: with A and B
    // before and A now, A matches, but 1 != 2 reveals the loss. If B was replaced by C, the sizes
    // agree and C, having no predecessor, sets the flag.
    bool changed = rescanned.size() != m_dataContainers.size();
    for (auto entry = rescanned.begin(); entry != rescanned.end(); ++entry) {
        const std::shared_ptr<TWSimulatorDataContainer> previous = m_dataContainers.value(entry.key());
        // An equal record is swapped for the old object, so unchanged containers stay the same
        // object from one snapshot to the next.
        if (previous && *previous == *entry.value())
            entry.value() = previous;
        else
            changed = true;
    }
    // The same pointer tells the caller that nothing changed. The downloads argument goes unused
    // on this path; withDownloads is the call that brings in new packages.
    if (!changed)
        return shared_from_this();
    return assembled(std::move(rescanned), std::move(surveys), downloads);
}

std::shared_ptr<TWSimulatorDevice>
TWSimulatorDevice::withDownloads(const TWSimulatorApplication::DownloadContainerMap& downloads) const
{
    return assembled(m_dataContainers, m_surveys, downloads);
}

std::shared_ptr<TWSimulatorDevice> TWSimulatorDevice::assembled(DataContainerMap containers, TWDocumentsSurveys surveys,
                                                                const TWSimulatorApplication::DownloadContainerMap& downloads) const
{
    // Built without findApps, so device.plist and the bundles are not read again. Applications are
    // copied rather than shared because each refers to one device and attachApplications is about
    // to set its containers and lists; the ones already published stay untouched.
    auto device = std::make_shared<TWSimulatorDevice>(m_identifier, m_deviceSet);
    device->m_info = m_info;
    device->m_name = m_name;
    device->m_directoriesToWatch = m_directoriesToWatch;
    device->m_dataContainers = std::move(containers);
    device->m_appGroups = m_appGroups;
    device->m_surveys = std::move(surveys);
    if (m_applications) {
        ApplicationList applications;
        applications.reserve(m_applications->size());
        for (const std::shared_ptr<TWSimulatorApplication>& application : *m_applications)
            applications.push_back(application->copyForDevice(device));
        device->attachApplications(std::move(applications), downloads);
    }
    return device;
}

void TWSimulatorDevice::noteDirectoriesToWatch(const QString& bundlePath, bool bundlePathListed)
{
    m_directoriesToWatch = {path()};
    // Entries in the listing already prove that the folder exists. An empty listing can also mean
    // a missing folder, so only then is the disk asked.
    if (bundlePathListed || FileManager::fileExists(bundlePath))
        m_directoriesToWatch.append(bundlePath);
    if (const QString dataPath = applicationDataContainerPath(); FileManager::fileExists(dataPath))
        m_directoriesToWatch.append(dataPath);
}

std::shared_ptr<TWSimulatorApplication> TWSimulatorDevice::applicationAtIndex(std::size_t index) const
{
    // The count is 0 while m_applications is absent, so this check also guards the dereference
    // below.
    if (index >= countOfApplications())
        return nullptr;
    return (*m_applications)[index];
}

std::optional<QString> TWSimulatorDevice::applicationNameAtIndex(std::size_t index) const
{
    if (const std::shared_ptr<TWSimulatorApplication> application = applicationAtIndex(index))
        return application->applicationName();
    return std::nullopt;
}

std::optional<QImage> TWSimulatorDevice::applicationIconAtIndex(std::size_t index) const
{
    if (const std::shared_ptr<TWSimulatorApplication> application = applicationAtIndex(index))
        return application->icon();
    return std::nullopt;
}

std::shared_ptr<TWSimulatorApplication>
TWSimulatorDevice::applicationForIdentifier(const std::optional<QString>& identifier) const
{
    if (!identifier || !m_applications)
        return nullptr;
    // Takes the first match in list order: of two applications with the same identifier, the one
    // sorted earlier is returned.
    const auto found = std::find_if(m_applications->begin(), m_applications->end(),
                                    [&](const auto& application) { return application->appIdentifier() == *identifier; });
    return found == m_applications->end() ? nullptr : *found;
}

bool TWSimulatorDevice::isLinkedContainer(const QString& folder, const QString& name, FileManager::EntryType type)
{
    // A link could lead anywhere outside the home; its target is never read or opened for the user.
    if (type != FileManager::EntryType::SymbolicLink)
        return false;
    DXLogWarn("Skipped container %@/%@: it is a symbolic link", folder, name);
    return true;
}

TWSimulatorDevice::DataContainerMap TWSimulatorDevice::appsDataContainers() const
{
    TWDocumentsSurveys surveys;
    return appsDataContainers(surveys);
}

TWSimulatorDevice::DataContainerMap TWSimulatorDevice::appsDataContainers(TWDocumentsSurveys& surveys) const
{
    DataContainerMap containers;
    QSet<QString> mappedContainerUIDs;
    const std::optional<QVariantMap> launchMap = PropertyListReader::readDictionaryFile(applicationLaunchMapPath());
    const std::optional<QVariantMap> user =
        launchMap ? TWPropertyListValue::dictionaryForKey(*launchMap, QStringLiteral("User")) : std::nullopt;
    if (user) {
        for (const QVariant& appInfo : *user) {
            if (appInfo.typeId() != QMetaType::QVariantMap)
                continue;
            if (auto container = TWSimulatorDataContainer::containerForAppInfo(appInfo.toMap(), surveys)) {
                // Remembered so that the directory pass below skips a container the map has
                // already supplied.
                mappedContainerUIDs.insert(container->containerUID());
                containers.insert(container->appIdentifier(), std::move(container));
            }
        }
    }

    // Metadata only answers for identifiers that neither a marker nor the map claims.
    DataContainerMap byMetadata;
    const QString dataContainerPath = applicationDataContainerPath();
    for (const auto& [name, type] : FileManager::contentsOfDirectoryWithTypes(dataContainerPath)) {
        if (mappedContainerUIDs.contains(name) || isLinkedContainer(dataContainerPath, name, type))
            continue;
        // QHash::insert replaces, so a marker overrides the map: if the map ties "a.b" to folder X
        // and folder Y holds the marker for "a.b", Y wins. Metadata results wait in their own map
        // because a marker for the same identifier may still follow in the listing.
        if (auto marked = TWSimulatorDataContainer::containerFor(name, dataContainerPath, surveys))
            containers.insert(marked->appIdentifier(), std::move(marked));
        else if (auto described = TWSimulatorDataContainer::containerForMetadata(name, dataContainerPath, surveys))
            byMetadata.insert(described->appIdentifier(), std::move(described));
    }
    for (auto described = byMetadata.cbegin(); described != byMetadata.cend(); ++described) {
        if (!containers.contains(described.key()))
            containers.insert(described.key(), described.value());
    }
    return containers;
}

TWSimulatorDevice::AppGroupMap TWSimulatorDevice::appGroupContainers() const
{
    AppGroupMap groups;
    const QString groupPath = appGroupContainerPath();
    for (const auto& [name, type] : FileManager::contentsOfDirectoryWithTypes(groupPath)) {
        if (isLinkedContainer(groupPath, name, type))
            continue;
        const QString directory = Formatter::format("%@/%@", groupPath, name);
        // A folder without a readable identifier is left out. If two folders name the same group,
        // the one listed later replaces the earlier.
        if (std::optional<QString> identifier = TWContainerMetadata::identifierOfContainer(directory))
            groups.insert(*identifier, std::make_shared<const TWSimulatorAppGroup>(*identifier, directory));
    }
    return groups;
}
