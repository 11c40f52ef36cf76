/*
 * Reads one installed application from its bundle container and ties it to what the device's scan
 * found for it. applicationFor constructs the object and lets readBundle fill in Info.plist, icon
 * and entitled groups; the notice methods then hand over data container, packages and app groups.
 * compareToApplication reads the data container, so that one has to be handed over before
 * applications are sorted. copyForDevice carries only the bundle part to a new device object
 * without reading the disk, so the notice methods must run again on the copy.
 */
#include "TWSimulatorApplication.h"

#include "Bundle.h"
#include "FileManager.h"
#include "Formatter.h"
#include "Localization.h"
#include "PropertyListReader.h"
#include "TWBundleEntitlements.h"
#include "TWDecodedImages.h"
#include "TWPackageNameRule.h"
#include "TWPropertyListValue.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include <QtConcurrent/QtConcurrentMap>

namespace {

QString none()
{
    return Localization::localizedString(QStringLiteral("None"));
}

// Decodes an image file read through the guarded read (a pipe or device
// named like an icon cannot block the scan); null when the file is not a
// regular file, too large, not an image, or too many pixels.
QImage decodedImage(const QString& path)
{
    const std::optional<QByteArray> bytes =
        FileManager::contentsOfRegularFile(path, TWSimulatorApplication::kMaximumIconFileSize);
    return bytes ? TWDecodedImages::imageFromData(*bytes, path) : QImage();
}

// The application's own "missing" image, decoded once: a resource of the program, not simulator data.
const QImage& missingImage()
{
    // A function-local static: concurrent first callers wait for one decoding and then share its
    // result. Without the resource the image stays null for the rest of the run.
    static const QImage image = [] {
        const std::optional<QString> path =
            Bundle::mainBundle()->pathForResource(QStringLiteral("missing"), QStringLiteral("png"));
        return path ? decodedImage(*path) : QImage();
    }();
    return image;
}

}

bool TWSimulatorApplication::isPackageName(const QString& name)
{
    return name.endsWith(QStringLiteral("xcappdata"));
}

// Copies the bundle path out of the device because m_device is weak: bundlePath and infofile keep
// working after the device is gone. A null device leaves the path empty.
TWSimulatorApplication::TWSimulatorApplication(const std::shared_ptr<TWSimulatorDevice>& device, QString bundleUID)
    : m_device(device)
    , m_bundleUID(std::move(bundleUID))
    , m_applicationBundlePath(device ? device->applicationBundlePath() : QString())
    , m_icon(missingImage())
{
}

std::shared_ptr<TWSimulatorApplication> TWSimulatorApplication::applicationFor(
    const std::shared_ptr<TWSimulatorDevice>& device, const QString& bundleUID)
{
    auto application = std::make_shared<TWSimulatorApplication>(device, bundleUID);
    application->readBundle();
    return application;
}

std::shared_ptr<TWSimulatorApplication>
TWSimulatorApplication::copyForDevice(const std::shared_ptr<TWSimulatorDevice>& device) const
{
    auto copy = std::make_shared<TWSimulatorApplication>(device, m_bundleUID);
    // The package lists, groups, data container and the switch set by findDownloadContainers keep
    // their initial values, so the copy answers by recorded identifier again.
    copy->m_info = m_info;
    copy->m_bundleDirectory = m_bundleDirectory;
    copy->m_icon = m_icon;
    copy->m_appGroupIdentifiers = m_appGroupIdentifiers;
    return copy;
}

void TWSimulatorApplication::readBundle()
{
    const QString container = Formatter::format("%@/%@", m_applicationBundlePath, m_bundleUID);
    for (const QString& entry : FileManager::contentsOfDirectory(container)) {
        // Set before the check because infofile builds its path from it. When no entry has an
        // Info.plist, the last entry tried stays here while m_info remains absent.
        m_bundleDirectory = entry;
        const QString file = infofile();
        if (FileManager::fileExists(file)) {
            // The search ends at the first Info.plist present, even if it cannot be read as a
            // dictionary; the fallbacks then apply.
            m_info = PropertyListReader::readDictionaryFile(file);
            break;
        }
    }
    // Needs both results of the loop: the icon names come from m_info, their folder from
    // m_bundleDirectory.
    m_icon = readIcon();
    if (m_info && m_bundleDirectory)
        m_appGroupIdentifiers = TWBundleEntitlements::applicationGroupsOfBundle(
            bundlePath(), TWPropertyListValue::stringForKey(*m_info, QStringLiteral("CFBundleExecutable")));
}

TWSimulatorApplication::DownloadContainerMap
TWSimulatorApplication::allDownloadContainers(const std::optional<QString>& downloads)
{
    DownloadContainerMap containers;
    if (!downloads)
        return containers;
    QStringList names = FileManager::contentsOfDirectory(*downloads);
    names.removeIf([](const QString& name) { return !isPackageName(name); });
    // Packages are read side by side: each is a few files of its own, and a
    // refresh cannot tie any application to its packages before all are read.
    const std::vector<std::shared_ptr<TWSimulatorDataContainer>> packages =
        QtConcurrent::blockingMapped<std::vector<std::shared_ptr<TWSimulatorDataContainer>>>(
            names, [&downloads](const QString& name) {
                return TWSimulatorDataContainer::downloadContainerFor(name, *downloads);
            });
    // blockingMapped keeps the order of its input, so packages[i] belongs to names[i]. With names
    // A, B and C where B yields null, A and C are filed under their identifiers, and B is added as
    // an unread folder if it is a directory; a plain file is dropped.
    for (qsizetype index = 0; index < names.size(); ++index) {
        if (const auto& package = packages[std::size_t(index)])
            containers[package->appIdentifier()].push_back(package);
        else if (const QString folder = *downloads + u'/' + names[index];
                 FileManager::typeOfItem(folder) == FileManager::EntryType::Directory)
            containers.addUnreadFolder(folder);
    }
    containers.indexByName();
    return containers;
}

std::optional<TWSimulatorApplication::DataContainerList> TWSimulatorApplication::downloadContainers() const
{
    // The list by file name is a plain vector, so after the switch the result is present even when
    // empty. Before it, an absent value means that no list was handed over.
    if (m_downloadsByName)
        return m_downloadContainersByName;
    return m_downloadContainers;
}

void TWSimulatorApplication::setDownloadContainers(std::optional<DataContainerList> downloadContainers)
{
    m_downloadContainers = std::move(downloadContainers);
}

QString TWSimulatorApplication::appIdentifier() const
{
    return infoForKey(QStringLiteral("CFBundleIdentifier"), none());
}

std::optional<QString> TWSimulatorApplication::applicationName() const
{
    if (!m_info)
        return std::nullopt;
    if (std::optional<QString> displayName = TWPropertyListValue::stringForKey(*m_info, QStringLiteral("CFBundleDisplayName")))
        return displayName;
    return TWPropertyListValue::stringForKey(*m_info, QStringLiteral("CFBundleName"));
}

QString TWSimulatorApplication::version() const
{
    return infoForKey(QStringLiteral("CFBundleShortVersionString"), none());
}

QString TWSimulatorApplication::build() const
{
    return infoForKey(QStringLiteral("CFBundleVersion"), none());
}

QString TWSimulatorApplication::infoForKey(const QString& key, const QString& missing) const
{
    if (!m_info)
        return missing;
    return TWPropertyListValue::stringForKey(*m_info, key).value_or(missing);
}

QString TWSimulatorApplication::bundlePath() const
{
    if (!m_bundleDirectory)
        return Formatter::format("%@/%@", m_applicationBundlePath, m_bundleUID);
    return Formatter::format("%@/%@/%@", m_applicationBundlePath, m_bundleUID, *m_bundleDirectory);
}

QString TWSimulatorApplication::infofile() const
{
    return Formatter::format("%@/Info.plist", bundlePath());
}

std::optional<QImage> TWSimulatorApplication::firstIconForInfo(const QString& key) const
{
    const std::optional<QVariantMap> iconSets = m_info ? TWPropertyListValue::dictionaryForKey(*m_info, key) : std::nullopt;
    if (!iconSets)
        return std::nullopt;
    const QString bundle = bundlePath();
    // A QVariantMap iterates in key order, so the icon sets are tried by sorted key, not in the
    // order of the file.
    for (const QVariant& iconSet : *iconSets) {
        if (iconSet.typeId() != QMetaType::QVariantMap)
            continue;
        const std::optional<QStringList> names =
            TWPropertyListValue::stringsForKey(iconSet.toMap(), QStringLiteral("CFBundleIconFiles"));
        for (const QString& name : names.value_or(QStringList())) {
            const QString highResolution = Formatter::format("%@/%@@2x.png", bundle, name);
            const QString plain = Formatter::format("%@/%@.png", bundle, name);
            QImage image;
            if (FileManager::fileExists(highResolution))
                image = decodedImage(highResolution);
            else if (FileManager::fileExists(plain))
                image = decodedImage(plain);
            if (!image.isNull())
                return image;
        }
    }
    return std::nullopt;
}

QImage TWSimulatorApplication::readIcon() const
{
    for (const QString& key : {QStringLiteral("CFBundleIcons~ipad"), QStringLiteral("CFBundleIcons")}) {
        if (std::optional<QImage> icon = firstIconForInfo(key))
            return *icon;
    }
    return missingImage();
}

void TWSimulatorApplication::noticeDataContainer(std::shared_ptr<TWSimulatorDataContainer> container)
{
    m_lastDataContainer = std::move(container);
}

std::weak_ordering TWSimulatorApplication::compareToApplication(const TWSimulatorApplication& application) const
{
    const std::shared_ptr<TWSimulatorDataContainer> mine = lastDataContainer();
    const std::shared_ptr<TWSimulatorDataContainer> theirs = application.lastDataContainer();
    if (mine || theirs) {
        // Exactly one side has data here and sorts first, whatever its date or name.
        if (!mine || !theirs)
            return mine ? std::weak_ordering::less : std::weak_ordering::greater;
        const std::optional<QDateTime>& myDate = mine->lastModifiedDate();
        const std::optional<QDateTime>& theirDate = theirs->lastModifiedDate();
        // The sides are swapped so that a dated container sorts first: a date here and none there
        // gives false <=> true, which is less. Two undated ones are equivalent.
        if (!myDate || !theirDate)
            return theirDate.has_value() <=> myDate.has_value();
        if (*myDate == *theirDate)
            return std::weak_ordering::equivalent;
        // Most recent first.
        return *myDate > *theirDate ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    const std::optional<QString> myName = applicationName();
    const std::optional<QString> theirName = application.applicationName();
    // QString::compare is case-sensitive by default and goes by character code, so "Zoo" comes
    // before "app".
    if (myName && theirName)
        return QString::compare(*myName, *theirName) <=> 0;
    return theirName.has_value() <=> myName.has_value();
}

void TWSimulatorApplication::noticeDownloadContainers(const DownloadContainerMap& containers)
{
    const QString identifier = appIdentifier();
    const auto found = containers.constFind(identifier);
    if (found != containers.constEnd())
        setDownloadContainers(*found);

    // Filled independently of the list above: a package can match by file name although none
    // records this identifier.
    m_downloadContainersByName = TWPackageNameRule::packagesFor(identifier, containers);
}

std::optional<TWSimulatorApplication::DataContainerList> TWSimulatorApplication::findDownloadContainers()
{
    m_downloadsByName = true;
    return namedDownloadContainers();
}

void TWSimulatorApplication::noticeAppGroups(const AppGroupMap& containers)
{
    // Cleared first, so a repeated call replaces the groups instead of appending them twice.
    m_appGroups.clear();
    for (const QString& identifier : m_appGroupIdentifiers) {
        // QHash::value gives a null pointer for a group without a container, which skips it.
        // Walking the identifiers keeps the entitlements' order, which the hash does not have.
        if (std::shared_ptr<const TWSimulatorAppGroup> group = containers.value(identifier))
            m_appGroups.push_back(std::move(group));
    }
}
