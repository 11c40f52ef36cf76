/*
 * Recognises an existing app-data package directory, and supplies the name and the description
 * that a new one gets. read checks the description first and the data folder second, and only then
 * calls the private constructor, so other code gets a package from it only after both checks
 * passed. The static functions use the same key and name constants as read, so what is written
 * with them is what read looks for.
 */
#include "TWDataPackage.h"

#include "FileManager.h"
#include "FileNameCodec.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "TWPropertyListValue.h"


TWDataPackage::TWDataPackage(QString directory, QString identifier)
    : m_directory(std::move(directory)), m_identifier(std::move(identifier))
{
}

std::optional<TWDataPackage> TWDataPackage::read(const QString& directory, QString& refusal)
{
    const QString shown = FileNameCodec::displayText(directory);
    const QString descriptionPath = Formatter::format("%@/%@", directory, kDescriptionName);
    const std::optional<QVariantMap> description = PropertyListReader::readDictionaryFile(descriptionPath);
    const std::optional<QString> identifier =
        description ? TWPropertyListValue::stringForKey(*description, kIdentifierKey) : std::nullopt;
    if (!identifier || identifier->isEmpty()) {
        refusal = Formatter::format("%@ is not an app-data package: it has no %@ naming a bundle identifier", shown,
                                    kDescriptionName);
        return std::nullopt;
    }
    const QString data = Formatter::format("%@/%@", directory, kDataFolderName);
    // A symbolic link named AppData is refused even when it leads to a directory, so the data has
    // to lie in the package itself.
    if (FileManager::isSymbolicLink(data) || !FileManager::isReadableDirectory(data)) {
        refusal = Formatter::format("%@ is not an app-data package: it has no %@ folder", shown, kDataFolderName);
        return std::nullopt;
    }
    return TWDataPackage(directory, *identifier);
}

QString TWDataPackage::fileName(const QString& identifier, const QDateTime& date)
{
    // A time of 14:05:07 becomes 14.05.07 in the name. Two saves in the same second get the same
    // name here; TWDataPackageWriter::freeName tells them apart.
    return Formatter::format("%@ %@.xcappdata", identifier,
                             date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")));
}

QVariantMap TWDataPackage::description(const QString& identifier, const QString& version, const QString& deviceUID,
                                       const QDateTime& date)
{
    // The description stores the moment in UTC, while fileName shows it in local time.
    QVariantMap description{{kIdentifierKey, identifier},
                            {kDeviceKey, deviceUID},
                            {kDateKey, date.toUTC()}};
    if (!version.isEmpty())
        description.insert(kVersionKey, version);
    return description;
}

QString TWDataPackage::dataDirectory() const
{
    return Formatter::format("%@/%@", m_directory, kDataFolderName);
}
