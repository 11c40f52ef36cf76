#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// What the top level of one Documents folder holds: the number of entries, the
// sum of the entries' own sizes, the latest and earliest of their dates, and
// the application that a ".simneedle.<identifier>" marker entry names.
struct TWDocumentsSurvey {
    // Lists the folder once, hidden entries included, without visiting subfolders.
    // A missing folder has no entries; one that exists but cannot be listed has
    // none either, and says so in the log.
    static TWDocumentsSurvey ofFolder(const QString& path);

    uint64_t fileCount = 0;
    uint64_t totalFileSize = 0;
    std::optional<QDateTime> latestDate;
    std::optional<QDateTime> earliestDate;
    // The identifier of the last marker entry in name order.
    std::optional<QString> markedIdentifier;
    // The names of the entries that are folders. Their own size and date count, and those change
    // as entries come and go in them: what happens deeper changes nothing counted here.
    QStringList subfolders;
};
