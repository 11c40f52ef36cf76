#include "TWContainerMetadata.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "TWPropertyListValue.h"

std::optional<QString> TWContainerMetadata::identifierOfContainer(const QString& containerDirectory)
{
    const QString path = Formatter::format("%@/.com.apple.mobile_container_manager.metadata.plist", containerDirectory);
    const std::optional<QVariantMap> metadata = PropertyListReader::readDictionaryFile(path);
    std::optional<QString> identifier =
        metadata ? TWPropertyListValue::stringForKey(*metadata, QStringLiteral("MCMMetadataIdentifier")) : std::nullopt;
    if (identifier && !identifier->isEmpty())
        return identifier;
    // Older devices have no metadata at all; only a file that is there but unusable is worth a line.
    if (metadata || FileManager::attributesOfItem(path))
        DXLogWarn("Skipped container metadata %@: cannot be read or names no owner", path);
    return std::nullopt;
}
