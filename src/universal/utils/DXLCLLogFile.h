#pragma once

#include "FormatArgument.h"
#include "Formatter.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Bundle;

// What the whole log text says: whether there is any, and how many lines
// report errors and crashes.
struct DXLogStatus {
    bool hasContent = false;
    uint64_t errorCount = 0;
    uint64_t crashCount = 0;
};

// The program's one log: one line per call, appended to a file that rotates
// into a single backup (N.log.0) when it would pass its size limit, and
// optionally mirrored to standard error. Safe to call from any thread.
//
// A line reads
//   2016-05-12 09:41:07.315 4213:1a03 - INFO:Organizer:38:refreshAll Refresh Start 12
// time stamp, process id, thread number, level letter, identifier, then file,
// line and function (each when shown), and the message.
class DXLCLLogFile {
public:
    DXLCLLogFile() = delete;

    template <typename... Args>
    static void logWithIdentifier(const char* identifier, uint32_t level, const char* path, uint32_t line,
                                  const char* function, const char* format, const Args&... arguments)
    {
        if (!prepareForLine())
            return;
        writeLine(identifier, level, path, line, function, Formatter::format(format, arguments...));
    }

    static void logWithIdentifierLevelPathLineFunctionFormatArgs(const char* identifier, uint32_t level,
                                                                 const char* path, uint32_t line,
                                                                 const char* function, QStringView format,
                                                                 const QList<FormatArgument>& arguments);
    static void logWithIdentifierLevelPathLineFunctionMessage(const char* identifier, uint32_t level,
                                                              const char* path, uint32_t line,
                                                              const char* function, const QString& message);

    static std::optional<QString> path();
    static std::optional<QString> path0();
    static void setPath(const std::optional<QString>& path);

    static bool appendsToExistingLogFile();
    static void setAppendsToExistingLogFile(bool appends);
    static uint64_t maxSize();
    static void setMaxSize(uint64_t maxSize);
    static bool mirrorsToStdErr();
    static void setMirrorsToStdErr(bool mirrors);
    static bool escapesLineFeeds();
    static void setEscapesLineFeeds(bool escapes);
    static uint64_t maxMessageSize();
    static void setMaxMessageSize(uint64_t maxMessageSize);
    static bool showsFileNames();
    static void setShowsFileNames(bool shows);
    static bool showsLineNumbers();
    static void setShowsLineNumbers(bool shows);
    static bool showsFunctionNames();
    static void setShowsFunctionNames(bool shows);

    static uint64_t size();
    static void open();
    static void close();
    static void reset();
    static void rotate();

    static std::optional<QString> defaultPathInHomeLibraryLogsOrPath(const std::optional<QString>& fallbackPath);
    static std::optional<QString> defaultPathWithPathPrefix(const std::optional<QString>& prefix,
                                                            const std::optional<QString>& fallbackPath);
    static std::optional<QString> defaultPathComponentFromPathBundle(const Bundle* pathBundle,
                                                                     const Bundle* fileBundle,
                                                                     const std::optional<QString>& fallbackComponent);
    static std::optional<QString> nameOrIdentifierFromBundle(const Bundle* bundle,
                                                             const std::optional<QString>& fallback);

private:
    // Opens the file on first use; false when the line would go nowhere.
    static bool prepareForLine();
    static void writeLine(const char* identifier, uint32_t level, const char* path, uint32_t line,
                          const char* function, const QString& message);
};

std::optional<QString> DXLogFilePath();
QString DXLogFileContent();
void DXLogFileReset();
DXLogStatus DXLogFileStatus();

// Log calls at the three levels the program uses; the call site fills in its file, line and function.
#define DXLogInfo(...) DXLCLLogFile::logWithIdentifier("INFO", 0, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define DXLogWarn(...) DXLCLLogFile::logWithIdentifier("WARN", 1, __FILE__, __LINE__, __func__, __VA_ARGS__)
#define DXLogError(...) DXLCLLogFile::logWithIdentifier("ERR ", 2, __FILE__, __LINE__, __func__, __VA_ARGS__)
