/*
 * Finds a bundle's application groups by asking two sources in turn: a property list file in the
 * bundle folder, then a section inside the executable. Each source answers with a dictionary or
 * with nothing, and the second is asked only when the first gave nothing. The groups are taken
 * from whichever dictionary came back. No state is kept between calls, and the caller sees a
 * failure only as an empty list.
 */
#include "TWBundleEntitlements.h"

#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "MachOReader.h"
#include "PropertyListReader.h"
#include "RegularFile.h"
#include "TWPropertyListValue.h"

namespace {

const QString kApplicationGroupsKey = QStringLiteral("com.apple.security.application-groups");

// An executable name from Info.plist must stay inside the bundle.
bool isPlainFileName(const QString& name)
{
    // The name becomes a single path component: "Tool" passes, while "", ".", ".." and "a/b" are
    // refused.
    return !name.isEmpty() && name != u'.' && name != QStringLiteral("..") && !name.contains(u'/');
}

std::optional<QVariantMap> archivedEntitlements(const QString& bundlePath)
{
    const QString path = Formatter::format("%@/archived-expanded-entitlements.xcent", bundlePath);
    const RegularFile file(path);
    if (file.isMissing())
        return std::nullopt;
    std::optional<QByteArray> bytes;
    // The size is checked before reading; a file over the limit leaves bytes unset and ends in the
    // same warning as a failed read or parse.
    if (file.isOpen() && file.size() <= PropertyListReader::kMaximumFileSize)
        bytes = file.readAll();
    std::optional<QVariantMap> entitlements = bytes ? PropertyListReader::readDictionaryData(*bytes) : std::nullopt;
    if (!entitlements)
        DXLogWarn("Skipped entitlements %@: cannot be read", path);
    return entitlements;
}

std::optional<QVariantMap> embeddedEntitlements(const QString& bundlePath, const std::optional<QString>& executableName)
{
    if (!executableName || !isPlainFileName(*executableName))
        return std::nullopt;
    const QString path = Formatter::format("%@/%@", bundlePath, *executableName);
    const MachOReader::Section section =
        MachOReader::sectionInFile(path, QByteArrayLiteral("__TEXT"), QByteArrayLiteral("__entitlements"));
    switch (section.status) {
    case MachOReader::Status::NoSection:
    case MachOReader::Status::Missing:
        return std::nullopt;
    case MachOReader::Status::Malformed:
        DXLogWarn("Skipped entitlements of %@: not a readable Mach-O executable", path);
        return std::nullopt;
    case MachOReader::Status::Found:
        break;
    }
    std::optional<QVariantMap> entitlements = PropertyListReader::readDictionaryData(section.bytes);
    if (!entitlements)
        DXLogWarn("Skipped entitlements of %@: the section holds no property list", path);
    return entitlements;
}

}

QStringList TWBundleEntitlements::applicationGroupsOfBundle(const QString& bundlePath,
                                                           const std::optional<QString>& executableName)
{
    std::optional<QVariantMap> entitlements = archivedEntitlements(bundlePath);
    // An archived dictionary that was read settles the matter even when it has no groups key; the
    // executable is then not opened.
    if (!entitlements)
        entitlements = embeddedEntitlements(bundlePath, executableName);
    if (!entitlements)
        return {};
    QStringList groups = TWPropertyListValue::stringsForKey(*entitlements, kApplicationGroupsKey).value_or(QStringList());
    groups.removeDuplicates();
    return groups;
}
