/*
 * Builds the record of one application's data folder from a launch-map entry, a marker in
 * Documents, the container's metadata, or a downloaded package's description. Each factory
 * establishes which application the folder belongs to, returns null when it cannot, and surveys
 * the Documents folder for count, size and date. The simulator factories work through a
 * TWDocumentsSurveys object that the caller passes in and may reuse for further containers.
 * Simulator containers carry the latest date found, packages the earliest.
 */
#include "TWSimulatorDataContainer.h"

#include "ByteCount.h"
#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "StandardPaths.h"
#include "TWContainerMetadata.h"
#include "TWDocumentsSurvey.h"
#include "TWDocumentsSurveys.h"
#include "TWPropertyListValue.h"

TWSimulatorDataContainer::TWSimulatorDataContainer(QString appIdentifier, QString containerUID,
                                                   std::optional<QDateTime> lastModifiedDate, QString containerDirectory,
                                                   std::optional<QString> appVersion, uint64_t totalFileSize,
                                                   uint64_t fileCount, std::optional<Source> source)
    : m_appIdentifier(std::move(appIdentifier))
    , m_containerUID(std::move(containerUID))
    , m_lastModifiedDate(std::move(lastModifiedDate))
    , m_containerDirectory(std::move(containerDirectory))
    , m_appVersion(std::move(appVersion))
    , m_totalFileSize(totalFileSize)
    , m_fileCount(fileCount)
    , m_source(source)
{
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerForAppInfo(const QVariantMap& appInfo)
{
    // Lives for this one call; a caller with many containers passes its own object to the other
    // overload.
    TWDocumentsSurveys surveys;
    return containerForAppInfo(appInfo, surveys);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerForAppInfo(const QVariantMap& appInfo,
                                                                                        TWDocumentsSurveys& surveys)
{
    const std::optional<QString> path = TWPropertyListValue::stringForKey(appInfo, QStringLiteral("Container"));
    const std::optional<QString> identifier = TWPropertyListValue::stringForKey(appInfo, QStringLiteral("CFBundleIdentifier"));
    if (!path || !identifier)
        return nullptr;
    // One lstat answers for the common case; only a link needs its target looked up, to warn about live ones.
    const FileManager::EntryType type = FileManager::typeOfItem(*path);
    if (type == FileManager::EntryType::Missing)
        return nullptr;
    // A link is refused in either case. The warning is kept for one whose target exists; a
    // dangling link is treated like a missing container and dropped silently.
    if (type == FileManager::EntryType::SymbolicLink) {
        if (FileManager::fileExists(*path))
            DXLogWarn("Skipped container %@: it is a symbolic link", *path);
        return nullptr;
    }
    const TWDocumentsSurvey survey = surveys.surveyOfFolder(Formatter::format("%@/Documents", *path));
    // The last path component serves as the UID: ".../Application/1A2B" gives "1A2B". The device
    // compares it with folder names so as not to take the same container twice.
    return std::make_shared<TWSimulatorDataContainer>(*identifier, StandardPaths::lastPathComponent(*path),
                                                      survey.latestDate, *path, std::nullopt, survey.totalFileSize,
                                                      survey.fileCount, Source::Map);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerFor(const QString& name,
                                                                                 const QString& basePath)
{
    TWDocumentsSurveys surveys;
    return containerFor(name, basePath, surveys);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerFor(const QString& name,
                                                                                 const QString& basePath,
                                                                                 TWDocumentsSurveys& surveys)
{
    const TWDocumentsSurvey survey = surveys.surveyOfFolder(Formatter::format("%@/%@/Documents", basePath, name));
    // One survey delivers both the marker and the figures. A null result here is not final: the
    // device then tries containerForMetadata on the same folder.
    if (survey.fileCount == 0 || !survey.markedIdentifier)
        return nullptr;
    return std::make_shared<TWSimulatorDataContainer>(*survey.markedIdentifier, name, survey.latestDate,
                                                      Formatter::format("%@/%@", basePath, name), std::nullopt,
                                                      survey.totalFileSize, survey.fileCount, Source::Marker);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerForMetadata(const QString& name,
                                                                                         const QString& basePath,
                                                                                         TWDocumentsSurveys& surveys)
{
    const QString directory = Formatter::format("%@/%@", basePath, name);
    // Settled before Documents is surveyed, so a container without an identifier costs no survey
    // here. Unlike in containerFor, a file count of 0 is accepted: an application that has stored
    // nothing still gets its container.
    const std::optional<QString> identifier = surveys.identifierOfContainer(directory);
    if (!identifier)
        return nullptr;
    const TWDocumentsSurvey survey = surveys.surveyOfFolder(Formatter::format("%@/Documents", directory));
    return std::make_shared<TWSimulatorDataContainer>(*identifier, name, survey.latestDate, directory, std::nullopt,
                                                      survey.totalFileSize, survey.fileCount, Source::Metadata);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::downloadContainerFor(const QString& name,
                                                                                         const QString& basePath)
{
    const std::optional<QVariantMap> description =
        PropertyListReader::readDictionaryFile(Formatter::format("%@/%@/AppDataInfo.plist", basePath, name));
    const std::optional<QString> identifier =
        description ? TWPropertyListValue::stringForKey(*description, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
    // The null makes allDownloadContainers add the folder to its unread ones.
    if (!identifier)
        return nullptr;
    const std::optional<QString> version =
        TWPropertyListValue::stringForKey(*description, QStringLiteral("XCExecutableVersion"));

    const QString documents = Formatter::format("%@/%@/AppData/Documents", basePath, name);
    // Surveyed directly, without a shared TWDocumentsSurveys, because allDownloadContainers runs
    // this method for several packages at once.
    const TWDocumentsSurvey survey = TWDocumentsSurvey::ofFolder(documents);
    // The earliest date seen, starting with the Documents folder's own.
    std::optional<QDateTime> date;
    if (const std::optional<FileManager::Attributes> folder = FileManager::attributesOfItem(documents))
        date = folder->modificationDate;
    // The folder's own date stands unless an entry is older: a folder at 14:00 with its earliest
    // entry at 09:30 gives 09:30. Without a folder date the entry's is taken; without either, the
    // date stays absent.
    if (survey.earliestDate && (!date || *survey.earliestDate < *date))
        date = survey.earliestDate;

    // The directory is the AppData folder inside the package, while the UID is the package's own
    // name. The source argument is left at its absent default.
    return std::make_shared<TWSimulatorDataContainer>(*identifier, name, date,
                                                      Formatter::format("%@/%@/AppData", basePath, name), version,
                                                      survey.totalFileSize, survey.fileCount);
}

QString TWSimulatorDataContainer::formatTotalFileSize() const
{
    // For example, 1536 bytes are 1536 / 1024 = 1.5, shown as "1.5 Kb".
    return ByteCount::format(m_totalFileSize);
}
