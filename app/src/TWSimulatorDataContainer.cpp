#include "TWSimulatorDataContainer.h"

#include "FileManager.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "StandardPaths.h"
#include "TWPropertyListValue.h"

namespace {

const QString kMarkerPrefix = QStringLiteral(".simneedle.");

// What the top level of a Documents folder holds.
struct DocumentsSurvey {
    uint64_t fileCount = 0;
    uint64_t totalFileSize = 0;
    std::optional<QDateTime> latestDate;
    std::optional<QDateTime> earliestDate;
    // The identifier of the last marker entry in name order.
    std::optional<QString> markedIdentifier;
};

DocumentsSurvey surveyDocuments(const QString& path)
{
    DocumentsSurvey survey;
    for (const FileManager::Entry& entry : FileManager::contentsOfDirectoryWithAttributes(path)) {
        ++survey.fileCount;
        if (entry.name.startsWith(kMarkerPrefix)) {
            const QString identifier = entry.name.mid(kMarkerPrefix.size());
            if (!survey.markedIdentifier || *survey.markedIdentifier < identifier)
                survey.markedIdentifier = identifier;
        }
        if (!entry.attributes)
            continue;
        survey.totalFileSize += entry.attributes->size;
        const QDateTime& date = entry.attributes->modificationDate;
        if (!survey.latestDate || *survey.latestDate < date)
            survey.latestDate = date;
        if (!survey.earliestDate || date < *survey.earliestDate)
            survey.earliestDate = date;
    }
    return survey;
}

}

TWSimulatorDataContainer::TWSimulatorDataContainer(QString appIdentifier, QString containerUID,
                                                   std::optional<QDateTime> lastModifiedDate, QString containerDirectory,
                                                   std::optional<QString> appVersion, uint64_t totalFileSize,
                                                   uint64_t fileCount)
    : m_appIdentifier(std::move(appIdentifier))
    , m_containerUID(std::move(containerUID))
    , m_lastModifiedDate(std::move(lastModifiedDate))
    , m_containerDirectory(std::move(containerDirectory))
    , m_appVersion(std::move(appVersion))
    , m_totalFileSize(totalFileSize)
    , m_fileCount(fileCount)
{
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerForAppInfo(const QVariantMap& appInfo)
{
    const std::optional<QString> path = TWPropertyListValue::stringForKey(appInfo, QStringLiteral("Container"));
    const std::optional<QString> identifier = TWPropertyListValue::stringForKey(appInfo, QStringLiteral("CFBundleIdentifier"));
    if (!path || !identifier || !FileManager::fileExists(*path))
        return nullptr;
    const DocumentsSurvey survey = surveyDocuments(Formatter::format("%@/Documents", *path));
    return std::make_shared<TWSimulatorDataContainer>(*identifier, StandardPaths::lastPathComponent(*path),
                                                      survey.latestDate, *path, std::nullopt, survey.totalFileSize,
                                                      survey.fileCount);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::containerFor(const QString& name,
                                                                                 const QString& basePath)
{
    const DocumentsSurvey survey = surveyDocuments(Formatter::format("%@/%@/Documents", basePath, name));
    if (survey.fileCount == 0 || !survey.markedIdentifier)
        return nullptr;
    return std::make_shared<TWSimulatorDataContainer>(*survey.markedIdentifier, name, survey.latestDate,
                                                      Formatter::format("%@/%@", basePath, name), std::nullopt,
                                                      survey.totalFileSize, survey.fileCount);
}

std::shared_ptr<TWSimulatorDataContainer> TWSimulatorDataContainer::downloadContainerFor(const QString& name,
                                                                                         const QString& basePath)
{
    const std::optional<QVariantMap> description =
        PropertyListReader::readDictionaryFile(Formatter::format("%@/%@/AppDataInfo.plist", basePath, name));
    const std::optional<QString> identifier =
        description ? TWPropertyListValue::stringForKey(*description, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
    if (!identifier)
        return nullptr;
    const std::optional<QString> version =
        TWPropertyListValue::stringForKey(*description, QStringLiteral("XCExecutableVersion"));

    const QString documents = Formatter::format("%@/%@/AppData/Documents", basePath, name);
    const DocumentsSurvey survey = surveyDocuments(documents);
    // The earliest date seen, starting with the Documents folder's own.
    std::optional<QDateTime> date;
    if (const std::optional<FileManager::Attributes> folder = FileManager::attributesOfItem(documents))
        date = folder->modificationDate;
    if (survey.earliestDate && (!date || *survey.earliestDate < *date))
        date = survey.earliestDate;

    return std::make_shared<TWSimulatorDataContainer>(*identifier, name, date,
                                                      Formatter::format("%@/%@/AppData", basePath, name), version,
                                                      survey.totalFileSize, survey.fileCount);
}

QString TWSimulatorDataContainer::formatTotalFileSize() const
{
    double size = static_cast<double>(m_totalFileSize);
    QString unit = QStringLiteral("b");
    for (const QString& larger : {QStringLiteral("Kb"), QStringLiteral("Mb"), QStringLiteral("Gb")}) {
        if (size <= 1024)
            break;
        size /= 1024;
        unit = larger;
    }
    return Formatter::format("%.1f %@", size, unit);
}
