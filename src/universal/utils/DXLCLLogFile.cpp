/*
 * Writes log lines to a file that is opened on demand, and to standard error when mirroring is on.
 * A line passes prepareForLine(), which opens the file the first time, then writeLine(), which
 * builds the text, rotates when the size limit would be passed, and writes. One LogState holds the
 * paths, settings, file and running size for all threads; its lock covers rotation and writing.
 * The opened flag carries the order of calls: it tells a first open, which may append, from a
 * later one, which truncates, and only reset() clears it. The free functions at the end read the
 * backup and the current file back as one text.
 */
#include "DXLCLLogFile.h"

#include "Bundle.h"
#include "FileManager.h"
#include "ProcessInfo.h"
#include "StandardPaths.h"
#include "StdioFile.h"
#include "SystemLog.h"
#include "WallClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRecursiveMutex>

#include <atomic>

namespace {

constexpr uint64_t kDefaultMaxSize = 65536;
constexpr uint64_t kSmallestMaxSize = 4096;
// Bytes a line adds beyond header and message: the 23-character time stamp,
// the line feed, and one more the size estimate has always counted.
constexpr uint64_t kLineOverhead = 25;

// The lock is recursive because writeLine() and setPath() hold it while calling rotate(), open()
// or reset(), which take it again. The settings are atomic so that getters and header building can
// read them without the lock; paths and size are plain and need it.
struct LogState {
    QRecursiveMutex lock;
    uint32_t processIdentifier = ProcessInfo::processIdentifier();
    std::optional<QString> path;
    std::optional<QString> backupPath;
    QByteArray pathBytes;
    QByteArray backupPathBytes;
    std::atomic<uint64_t> maxSize = kDefaultMaxSize;
    std::atomic<bool> appendsToExistingLogFile = true;
    std::atomic<bool> mirrorsToStdErr = false;
    std::atomic<bool> escapesLineFeeds = true;
    // Counted in UTF-16 units of the unescaped message; 0 means no limit.
    std::atomic<uint64_t> maxMessageSize = 0;
    std::atomic<bool> showsFileNames = true;
    std::atomic<bool> showsLineNumbers = true;
    std::atomic<bool> showsFunctionNames = true;
    StdioFile file;
    // A running count for the open file, not a fresh look at the disk; 0 while the file is closed.
    uint64_t size = 0;
    // Set once an open has been tried, even if it failed, and kept through close() and rotate().
    // It does not tell whether the file is open now.
    std::atomic<bool> opened = false;

    LogState();
    bool hasPaths() const { return !pathBytes.isEmpty() && !backupPathBytes.isEmpty(); }
};

void setPaths(LogState& state, const std::optional<QString>& path);

// Created on first use and never destroyed, so that a line logged while the
// process shuts down still finds it.
LogState& logState()
{
    static LogState* const state = new LogState;
    return *state;
}

// Sets both paths or neither. The state comes as a parameter because the LogState constructor
// calls this while logState() is still creating its static; asking logState() from here would
// re-enter that initialization.
void setPaths(LogState& state, const std::optional<QString>& path)
{
    state.path.reset();
    state.backupPath.reset();
    state.pathBytes.clear();
    state.backupPathBytes.clear();

    QString standardized;
    if (path) {
        standardized = StandardPaths::standardizedPath(*path);
        // The log's directory has to exist before the file can be created in it.
        QDir().mkpath(QFileInfo(standardized).absolutePath());
        const QString backup = standardized + QStringLiteral(".0");
        const QByteArray pathBytes = QFile::encodeName(standardized);
        const QByteArray backupBytes = QFile::encodeName(backup);
        if (!standardized.isEmpty() && !pathBytes.isEmpty() && !backupBytes.isEmpty()) {
            state.path = standardized;
            state.backupPath = backup;
            state.pathBytes = pathBytes;
            state.backupPathBytes = backupBytes;
        }
    }
    // A missing path ends here as well as an unusable one. Mirroring is switched on so that lines
    // still have somewhere to go, and a later valid path does not switch it off again.
    if (!state.hasPaths()) {
        SystemLog::write(Formatter::format("error: invalid log file path '%@'",
                                           path ? standardized : QStringLiteral("(null)")));
        state.mirrorsToStdErr = true;
    }
}

LogState::LogState()
{
    // Runs after the member initializers, so mirroring switched on by a failed setPaths() is not
    // overwritten by the default.
    setPaths(*this, DXLCLLogFile::defaultPathInHomeLibraryLogsOrPath(std::nullopt));
}

// Level 2 gives "E"; a level past the table is written as its number, so 7 gives "7".
QString levelLetter(uint32_t level)
{
    static const char* const letters[] = {"-", "W", "E", "X", "S", "D", "T"};
    if (level < std::size(letters))
        return QString::fromLatin1(letters[level]);
    return QString::number(level);
}

// The part after the last slash: "src/ui/Organizer.cpp" gives "Organizer.cpp". Text without a
// slash is kept whole, and null gives an empty string.
QString fileName(const char* path)
{
    const QString text = QString::fromUtf8(path ? path : "");
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash < 0 ? text : text.mid(slash + 1);
}

// Each optional part brings its own leading colon, so hiding one leaves no doubled separator:
// without line numbers, "INFO:Organizer:38:refreshAll" becomes "INFO:Organizer:refreshAll". The
// leading space parts the header from the time stamp that writeLine() puts before it.
QString header(const LogState& state, const char* identifier, uint32_t level, const char* path, uint32_t line,
               const char* function)
{
    const QString colon = QStringLiteral(":");
    return Formatter::format(" %u:%x %s %s%s%s%s%s%s%s ",
                             state.processIdentifier,
                             ProcessInfo::currentThreadNumber(),
                             levelLetter(level),
                             identifier ? identifier : "",
                             state.showsFileNames ? colon : QString(),
                             state.showsFileNames ? fileName(path) : QString(),
                             state.showsLineNumbers ? colon : QString(),
                             state.showsLineNumbers ? QString::number(line) : QString(),
                             state.showsFunctionNames ? colon : QString(),
                             state.showsFunctionNames ? QString::fromUtf8(function ? function : "") : QString());
}

// Cuts first and escapes afterwards, so an escape sequence is never split, but the result can
// exceed the limit: with limit 4, "ab", a line feed and "cd" are cut after "c", and the escaped
// text has 5 characters.
QString preparedMessage(const LogState& state, const QString& message)
{
    QString text = message;
    const uint64_t limit = state.maxMessageSize;
    if (limit != 0 && static_cast<uint64_t>(text.size()) > limit)
        text.truncate(static_cast<qsizetype>(limit));
    if (state.escapesLineFeeds) {
        // Backslashes go first; in the other order, the backslash written for a line feed would
        // itself be doubled.
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'\n', QStringLiteral("\\n"));
    }
    return text;
}

// Far past any size the rotation lets a log file reach; a larger file is not read.
constexpr qint64 kMaximumReadSize = 64 * 1024 * 1024;

// An absent path or a failed read gives an empty text, so callers can join the results without
// checks.
QString readText(const std::optional<QString>& path)
{
    if (!path)
        return {};
    return QString::fromUtf8(FileManager::contentsOfRegularFile(*path, kMaximumReadSize).value_or(QByteArray()));
}

// Not inlined: GCC 12 reports its atomic accesses as overflows once inlined into open() (a false positive).
[[gnu::noinline]] void openUnlocked(LogState& state)
{
    if (state.file.isOpen())
        return;
    state.size = 0;
    if (state.hasPaths()) {
        // Only the first open since the start or a reset() may append, and it takes over the
        // existing size so that old content counts towards the limit. Any later open, such as the
        // one after a rotation, starts an empty file.
        if (!state.opened && state.appendsToExistingLogFile) {
            if (state.file.openForAppending(state.pathBytes))
                state.size = state.file.sizeOnDisk();
        } else {
            state.file.openTruncated(state.pathBytes);
        }
    }
    // Set even when opening failed, so that later lines do not try the file again one by one.
    state.opened = true;
}

void closeUnlocked(LogState& state)
{
    state.file.close();
    state.size = 0;
}

}

void DXLCLLogFile::logWithIdentifierLevelPathLineFunctionFormatArgs(const char* identifier, uint32_t level,
                                                                     const char* path, uint32_t line,
                                                                     const char* function, QStringView format,
                                                                     const QList<FormatArgument>& arguments)
{
    // Checked before formatting, so a line that would go nowhere costs no formatting.
    if (!prepareForLine())
        return;
    writeLine(identifier, level, path, line, function, Formatter::formatList(format, arguments));
}

void DXLCLLogFile::logWithIdentifierLevelPathLineFunctionMessage(const char* identifier, uint32_t level,
                                                                  const char* path, uint32_t line,
                                                                  const char* function, const QString& message)
{
    if (!prepareForLine())
        return;
    writeLine(identifier, level, path, line, function, message);
}

// Once an open has been tried, a closed file is not reopened from here; lines then go only to
// standard error, if mirrored, until open() or reset() is called.
bool DXLCLLogFile::prepareForLine()
{
    LogState& state = logState();
    if (!state.opened)
        open();
    return state.file.isOpen() || state.mirrorsToStdErr;
}

void DXLCLLogFile::writeLine(const char* identifier, uint32_t level, const char* path, uint32_t line,
                             const char* function, const QString& message)
{
    LogState& state = logState();
    // Header and message are built before the lock is taken, which keeps the time other threads
    // wait short.
    const QByteArray headerBytes = header(state, identifier, level, path, line, function).toUtf8();
    const QByteArray messageBytes = preparedMessage(state, message).toUtf8();
    const uint64_t length = static_cast<uint64_t>(headerBytes.size() + messageBytes.size()) + kLineOverhead;

    QMutexLocker locker(&state.lock);
    // Rotates before writing, so a line is not split between files. With maxSize 65536, size 65500
    // and length 100, the sum 65600 passes the limit: the old file becomes the backup and the new
    // one starts at size 100. A sum equal to the limit still fits, and a line longer than the
    // limit is written whole into a fresh file.
    if (state.file.isOpen() && state.size + length > state.maxSize) {
        rotate();
        open();
    }
    // The time is taken under the lock, so the order of stamps follows the order of writing, as
    // long as the clock is not set back.
    const QByteArray text = WallClock::localTimeStamp() + headerBytes + messageBytes + '\n';
    if (state.file.isOpen()) {
        state.size += length;
        state.file.write(text);
    }
    if (state.mirrorsToStdErr)
        StdioFile::writeToStandardError(text);
}

std::optional<QString> DXLCLLogFile::path()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    return state.path;
}

std::optional<QString> DXLCLLogFile::path0()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    return state.backupPath;
}

// Deletes the log and backup at the old path. reset() must come first, while the state still names
// those files; it also clears opened, so the next line opens the new path.
void DXLCLLogFile::setPath(const std::optional<QString>& path)
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    reset();
    setPaths(state, path);
}

bool DXLCLLogFile::appendsToExistingLogFile() { return logState().appendsToExistingLogFile; }
bool DXLCLLogFile::mirrorsToStdErr() { return logState().mirrorsToStdErr; }
bool DXLCLLogFile::escapesLineFeeds() { return logState().escapesLineFeeds; }
uint64_t DXLCLLogFile::maxSize() { return logState().maxSize; }
uint64_t DXLCLLogFile::maxMessageSize() { return logState().maxMessageSize; }
bool DXLCLLogFile::showsFileNames() { return logState().showsFileNames; }
bool DXLCLLogFile::showsLineNumbers() { return logState().showsLineNumbers; }
bool DXLCLLogFile::showsFunctionNames() { return logState().showsFunctionNames; }

namespace {

// Field and Value are deduced apart because the member is an atomic and the value a plain type.
// Taking the lock keeps a setting from changing between the size check and the write in
// writeLine().
template <typename Field, typename Value>
void setLocked(Field LogState::*field, Value value)
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    (state.*field) = value;
}

}

void DXLCLLogFile::setAppendsToExistingLogFile(bool appends) { setLocked(&LogState::appendsToExistingLogFile, appends); }
void DXLCLLogFile::setMirrorsToStdErr(bool mirrors) { setLocked(&LogState::mirrorsToStdErr, mirrors); }
void DXLCLLogFile::setEscapesLineFeeds(bool escapes) { setLocked(&LogState::escapesLineFeeds, escapes); }
void DXLCLLogFile::setMaxMessageSize(uint64_t maxMessageSize) { setLocked(&LogState::maxMessageSize, maxMessageSize); }
void DXLCLLogFile::setShowsFileNames(bool shows) { setLocked(&LogState::showsFileNames, shows); }
void DXLCLLogFile::setShowsLineNumbers(bool shows) { setLocked(&LogState::showsLineNumbers, shows); }
void DXLCLLogFile::setShowsFunctionNames(bool shows) { setLocked(&LogState::showsFunctionNames, shows); }

void DXLCLLogFile::setMaxSize(uint64_t maxSize)
{
    // Smaller limits are raised: 1000 becomes 4096. A file already past a new limit is rotated by
    // the next line, not here.
    setLocked(&LogState::maxSize, std::max(maxSize, kSmallestMaxSize));
}

uint64_t DXLCLLogFile::size()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    return state.size;
}

void DXLCLLogFile::open()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    openUnlocked(state);
}

void DXLCLLogFile::close()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    closeUnlocked(state);
}

// Closes before renaming, so that nothing more is written through the old handle. The file is left
// closed with opened still set, so a caller that wants file logging to go on must call open(), as
// writeLine() does.
void DXLCLLogFile::rotate()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    closeUnlocked(state);
    if (state.hasPaths())
        StdioFile::rename(state.pathBytes, state.backupPathBytes);
}

void DXLCLLogFile::reset()
{
    LogState& state = logState();
    QMutexLocker locker(&state.lock);
    closeUnlocked(state);
    if (state.hasPaths()) {
        StdioFile::remove(state.pathBytes);
        StdioFile::remove(state.backupPathBytes);
    }
    // Lets the next line open the file by itself, unlike after close().
    state.opened = false;
}

std::optional<QString> DXLCLLogFile::defaultPathInHomeLibraryLogsOrPath(const std::optional<QString>& fallbackPath)
{
    return defaultPathWithPathPrefix(
        StandardPaths::appendingPathComponent(StandardPaths::homeDirectory(), QStringLiteral("Library/Logs")),
        fallbackPath);
}

std::optional<QString> DXLCLLogFile::defaultPathWithPathPrefix(const std::optional<QString>& prefix,
                                                                const std::optional<QString>& fallbackPath)
{
    const Bundle* bundle = Bundle::mainBundle().get();
    // The main bundle names both directory and file, so the result has the form
    // prefix/Name/Name.log.
    const std::optional<QString> component = defaultPathComponentFromPathBundle(bundle, bundle, std::nullopt);
    if (prefix && component)
        return StandardPaths::appendingPathComponent(*prefix, *component);
    return fallbackPath;
}

// With both names the result is "Name/Name.log". With only the file bundle's name, the process id
// is added, as in "Organizer/Organizer.4213.log", which keeps running processes of that name in
// separate files. Without a file name the fallback is returned.
std::optional<QString> DXLCLLogFile::defaultPathComponentFromPathBundle(
    const Bundle* pathBundle, const Bundle* fileBundle, const std::optional<QString>& fallbackComponent)
{
    const std::optional<QString> pathName = nameOrIdentifierFromBundle(pathBundle, std::nullopt);
    const std::optional<QString> fileName = nameOrIdentifierFromBundle(fileBundle, std::nullopt);
    if (pathName && fileName)
        return Formatter::format("%@/%@.log", *pathName, *fileName);
    if (fileName)
        return Formatter::format("%@/%@.%u.log", *fileName, *fileName, ProcessInfo::processIdentifier());
    return fallbackComponent;
}

std::optional<QString> DXLCLLogFile::nameOrIdentifierFromBundle(const Bundle* bundle,
                                                                 const std::optional<QString>& fallback)
{
    if (!bundle)
        return fallback;
    // A CFBundleName that is not a string is passed over in favour of the bundle identifier.
    const QVariant name = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleName"));
    if (name.typeId() == QMetaType::QString)
        return name.toString();
    if (const std::optional<QString> identifier = bundle->bundleIdentifier())
        return identifier;
    return fallback;
}

std::optional<QString> DXLogFilePath()
{
    return DXLCLLogFile::path();
}

QString DXLogFileContent()
{
    // The backup holds the older lines, so it comes first to keep the text in time order.
    return readText(DXLCLLogFile::path0()) + readText(DXLCLLogFile::path());
}

void DXLogFileReset()
{
    DXLCLLogFile::reset();
}

DXLogStatus DXLogFileStatus()
{
    DXLogStatus status;
    const QString content = DXLogFileContent();
    if (content.isEmpty())
        return status;
    status.hasContent = true;
    // Counts lines, not matches: one with both "SEGV" and "EXCP" adds a single crash, while one
    // with "EXCP" and "ERR" adds to both counts. Matching is case-sensitive and covers the whole
    // line, so "ERR" inside a message counts like the identifier DXLogError writes.
    for (QStringView line : QStringView(content).split(u'\n')) {
        if (line.contains(u"SEGV") || line.contains(u"EXCP"))
            ++status.crashCount;
        if (line.contains(u"ERR"))
            ++status.errorCount;
    }
    return status;
}
