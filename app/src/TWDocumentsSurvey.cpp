/*
 * Folds a single listing of a folder into counts, a size sum, a date range and a marker
 * identifier, in one pass over the entries.
 */
#include "TWDocumentsSurvey.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"

namespace {

const QString kMarkerPrefix = QStringLiteral(".simneedle.");

}

TWDocumentsSurvey TWDocumentsSurvey::ofFolder(const QString& path)
{
    TWDocumentsSurvey survey;
    const std::vector<FileManager::Entry> entries = FileManager::contentsOfDirectoryWithAttributes(path);
    // Only an empty answer can hide a folder that could not be listed.
    if (entries.empty() && FileManager::fileExists(path) && !FileManager::isReadableDirectory(path))
        DXLogWarn("Cannot read Documents folder %@, counted as empty", path);
    for (const FileManager::Entry& entry : entries) {
        ++survey.fileCount;
        if (entry.name.startsWith(kMarkerPrefix)) {
            const QString identifier = entry.name.mid(kMarkerPrefix.size());
            // The greatest identifier wins whatever order the listing has: markers ending in "a"
            // and "b" give "b".
            if (!survey.markedIdentifier || *survey.markedIdentifier < identifier)
                survey.markedIdentifier = identifier;
        }
        // An entry without attributes is already counted and may have named the marker, but it
        // adds no size, date or subfolder.
        if (!entry.attributes)
            continue;
        if (entry.attributes->isDirectory)
            survey.subfolders.append(entry.name);
        survey.totalFileSize += entry.attributes->size;
        const QDateTime& date = entry.attributes->modificationDate;
        // The first entry with attributes sets both dates, since both are still absent.
        if (!survey.latestDate || *survey.latestDate < date)
            survey.latestDate = date;
        if (!survey.earliestDate || date < *survey.earliestDate)
            survey.earliestDate = date;
    }
    return survey;
}
