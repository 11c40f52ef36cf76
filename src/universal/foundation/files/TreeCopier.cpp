/*
 * Copies the contents of one directory into another that already exists, and can survey the source
 * beforehand for totals and unreadable entries. Both walks list names through namesIn, examine
 * each entry without following links, and open it through openExamined, which confirms it is still
 * the same entry. copyDirectory and copyEntry recurse into each other and hand files and links to
 * their own methods. A false result unwinds the whole copy; the cause is in m_failure, or is a
 * cancellation seen in the shared progress object. Nothing already copied is removed after a
 * failure.
 */
#include "TreeCopier.h"

#include "FileNameCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK and O_NOCTTY matter if the name now belongs to a pipe or terminal: the open neither
// waits nor takes a controlling terminal.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }
    bool isOpen() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

QString childPath(const QString& path, const QByteArray& name)
{
    return path + u'/' + FileNameCodec::decode(name);
}

// The entry names of an open directory in byte order, "." and ".." left out; absent with errno set
// when it cannot be listed.
std::optional<std::vector<QByteArray>> namesIn(int directory)
{
    // closedir will close the descriptor given to the stream, so the caller's own one is spared by
    // duplicating it.
    const int listed = ::dup(directory);
    if (listed < 0)
        return std::nullopt;
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        // Saved because close may overwrite the errno that callers turn into the failure text.
        const int error = errno;
        ::close(listed);
        errno = error;
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared before each call, since the work in the loop may set it.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) {
        errno = error;
        return std::nullopt;
    }
    // Sorted names make survey and copy meet entries in the same order, whatever order the file
    // system lists them in.
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the entry found by fstatat, refusing anything that is not that very entry any more.
int openExamined(int directory, const QByteArray& name, int flags, const struct stat& examined)
{
    const int descriptor = ::openat(directory, name.constData(), flags);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || opened.st_dev != examined.st_dev || opened.st_ino != examined.st_ino) {
        ::close(descriptor);
        // fstat may have succeeded and left errno meaningless, so a replaced entry is reported as
        // a stale one.
        errno = ESTALE;
        return -1;
    }
    return descriptor;
}

// The walk of survey: counts what copyContents would copy and stops at the first entry it cannot read.
class SurveyWalk {
public:
    explicit SurveyWalk(TreeCopier::Survey& survey) : m_survey(survey) {}

    void walk(int directory, const QString& path, int depth, const TreeCopier::TopLevelFilter& filter)
    {
        // The root has depth 0, so a directory at exactly kMaximumDepth is still walked and one
        // deeper is refused, as in copyDirectory. The limit bounds both the recursion and the
        // descriptors held open, as each level keeps its directory open until its children are
        // done.
        if (depth > TreeCopier::kMaximumDepth) {
            refuse(path, QStringLiteral("nested too deeply"));
            return;
        }
        const std::optional<std::vector<QByteArray>> names = namesIn(directory);
        if (!names) {
            refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        for (const QByteArray& name : *names) {
            // A refusal deep in the tree is seen here by the loop of each level on the way up,
            // which ends the whole walk.
            if (m_survey.unreadable)
                return;
            // An empty filter lets every name through. Subdirectories are walked with an empty
            // one, so filtering concerns only the names directly in the root.
            if (!filter || filter(FileNameCodec::decode(name)))
                visit(directory, name, childPath(path, name), depth);
        }
    }

private:
    void visit(int directory, const QByteArray& name, const QString& path, int depth)
    {
        struct stat status {};
        if (::fstatat(directory, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            const Descriptor child(openExamined(directory, name, kDirectoryFlags, status));
            if (!child.isOpen())
                refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
            else
                walk(child.get(), path, depth + 1, {});
        } else if (S_ISREG(status.st_mode)) {
            // The file is opened but not read: this shows whether the copy could open it, at
            // little cost.
            const Descriptor file(openExamined(directory, name, kFileFlags, status));
            if (!file.isOpen())
                refuse(path, QString::fromLocal8Bit(std::strerror(errno)));
            ++m_survey.files;
            m_survey.bytes += uint64_t(status.st_size);
        } else if (S_ISLNK(status.st_mode)) {
            // A link counts as a file without bytes, matching what copySymbolicLink adds to the
            // progress. Other kinds, such as pipes, are not counted because copyEntry skips them.
            ++m_survey.files;
        }
    }

    void refuse(const QString& path, const QString& reason)
    {
        m_survey.unreadable = path;
        m_survey.reason = reason;
    }

    TreeCopier::Survey& m_survey;
};

}

TreeCopier::TreeCopier(CopyProgress& progress) : m_progress(progress) {}

TreeCopier::Survey TreeCopier::survey(const QString& source, const TopLevelFilter& filter)
{
    Survey survey;
    const std::optional<QByteArray> path = FileNameCodec::systemPath(source);
    // With O_NOFOLLOW a source that is itself a link is refused rather than walked through.
    const Descriptor root(path ? ::open(path->constData(), kDirectoryFlags) : -1);
    if (!root.isOpen()) {
        survey.unreadable = source;
        survey.reason = QString::fromLocal8Bit(std::strerror(path ? errno : EINVAL));
        return survey;
    }
    SurveyWalk(survey).walk(root.get(), source, 0, filter);
    return survey;
}

TreeCopier::Outcome TreeCopier::copyContents(const QString& source, const QString& destination,
                                             const TopLevelFilter& filter)
{
    // Results of an earlier copy are dropped so the object can be used again; the counts in
    // m_progress are not reset here.
    m_failure.clear();
    m_skipped.clear();
    const std::optional<QByteArray> sourcePath = FileNameCodec::systemPath(source);
    const std::optional<QByteArray> destinationPath = FileNameCodec::systemPath(destination);
    const Descriptor from(sourcePath ? ::open(sourcePath->constData(), kDirectoryFlags) : -1);
    if (!from.isOpen()) {
        fail(source, sourcePath ? errno : EINVAL);
        return Outcome::Failed;
    }
    const Descriptor to(destinationPath ? ::open(destinationPath->constData(), kDirectoryFlags) : -1);
    if (!to.isOpen()) {
        fail(destination, destinationPath ? errno : EINVAL);
        return Outcome::Failed;
    }
    // The path handed down is the source's, so failures below name the source entry even when the
    // destination caused them. The destination root keeps its own mode and times; only what is
    // beneath it receives the source's.
    if (copyDirectory(from.get(), to.get(), source, 0, filter))
        return Outcome::Copied;
    // copyDirectory returns false for both endings, and the progress object decides which one is
    // reported.
    return m_progress.isCancelled() ? Outcome::Cancelled : Outcome::Failed;
}

bool TreeCopier::copyDirectory(int source, int destination, const QString& path, int depth,
                               const TopLevelFilter& filter)
{
    if (depth > kMaximumDepth) {
        m_failure = QStringLiteral("%1: nested too deeply").arg(path);
        return false;
    }
    const std::optional<std::vector<QByteArray>> names = namesIn(source);
    if (!names)
        return fail(path, errno);
    for (const QByteArray& name : *names) {
        if (filter && !filter(FileNameCodec::decode(name)))
            continue;
        // Cancellation is checked before each entry, so a tree of many small files also stops
        // promptly.
        if (m_progress.isCancelled() || !copyEntry(source, destination, name, childPath(path, name), depth))
            return false;
    }
    return true;
}

bool TreeCopier::copyEntry(int source, int destination, const QByteArray& name, const QString& path, int depth)
{
    struct stat status {};
    if (::fstatat(source, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(path, errno);
    if (S_ISDIR(status.st_mode))
        return copySubdirectory(source, destination, name, path, status, depth);
    if (S_ISREG(status.st_mode))
        return copyRegularFile(source, destination, name, path, status);
    if (S_ISLNK(status.st_mode))
        return copySymbolicLink(source, destination, name, path, status);
    // Pipes, sockets and devices are noted and passed over without failing the copy.
    m_skipped.append(path);
    return true;
}

bool TreeCopier::copySubdirectory(int source, int destination, const QByteArray& name, const QString& path,
                                  const struct stat& status, int depth)
{
    const Descriptor from(openExamined(source, name, kDirectoryFlags, status));
    if (!from.isOpen())
        return fail(path, errno);
    // The owner gets full rights for now, since a read-only source directory's mode would prevent
    // filling the copy. An existing entry of that name is a failure, so directories are not
    // merged.
    if (::mkdirat(destination, name.constData(), S_IRWXU) != 0)
        return fail(path, errno);
    const Descriptor to(::openat(destination, name.constData(), kDirectoryFlags));
    if (!to.isOpen())
        return fail(path, errno);
    if (!copyDirectory(from.get(), to.get(), path, depth + 1, {}))
        return false;
    // The mode and times last: the entries just made changed the times, and the mode may forbid writing.
    struct timespec times[2];
    timesOf(status, times);
    // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky, and
    // drops the file type.
    if (::fchmod(to.get(), status.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0)
        return fail(path, errno);
    return true;
}

bool TreeCopier::copyRegularFile(int source, int destination, const QByteArray& name, const QString& path,
                                 const struct stat& status)
{
    const Descriptor from(openExamined(source, name, kFileFlags, status));
    if (!from.isOpen())
        return fail(path, errno);
    // O_EXCL refuses a name that already exists instead of overwriting it. Until the data is
    // complete only the owner can read the new file; the source's mode follows below.
    const Descriptor to(::openat(destination, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 S_IRUSR | S_IWUSR));
    if (!to.isOpen())
        return fail(path, errno);
    // False with errno 0 means cancelled, as copyDataThroughBuffer sets it. No failure text is
    // written then, because nothing went wrong with the file.
    if (!copyData(from.get(), to.get(), uint64_t(status.st_size)))
        return errno == 0 ? false : fail(path, errno);
    struct timespec times[2];
    // Set after the data, because writing would change the modification time again.
    timesOf(status, times);
    if (::fchmod(to.get(), status.st_mode & 07777) != 0 || ::futimens(to.get(), times) != 0)
        return fail(path, errno);
    ++m_progress.files;
    return true;
}

bool TreeCopier::copySymbolicLink(int source, int destination, const QByteArray& name, const QString& path,
                                  const struct stat& status)
{
    // The spare byte reveals a link that grew, since readlinkat cuts a long target without an
    // error. For a size of 5 the buffer holds 6: a result of 5 is complete, while 6 may be cut and
    // is refused as stale.
    QByteArray target(qsizetype(status.st_size) + 1, '\0');
    const ssize_t length = ::readlinkat(source, name.constData(), target.data(), size_t(target.size()));
    if (length < 0)
        return fail(path, errno);
    if (length >= target.size())
        return fail(path, ESTALE);
    // readlinkat adds no terminating zero; truncating ends the string at the length it reported.
    target.truncate(length);
    if (::symlinkat(target.constData(), destination, name.constData()) != 0)
        return fail(path, errno);
    struct timespec times[2];
    timesOf(status, times);
    // AT_SYMLINK_NOFOLLOW puts the times on the link itself, not on whatever it points to.
    if (::utimensat(destination, name.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(path, errno);
    ++m_progress.files;
    return true;
}

bool TreeCopier::copyDataThroughBuffer(int from, int to)
{
    constexpr std::size_t kBufferSize = 1024 * 1024;
    // Allocated at the first need and then kept, so later files reuse the same block.
    if (m_buffer.empty())
        m_buffer.resize(kBufferSize);
    for (;;) {
        if (m_progress.isCancelled()) {
            // Tells the caller that this false is a cancellation and not a failed read or write.
            errno = 0;
            return false;
        }
        const ssize_t read = ::read(from, m_buffer.data(), m_buffer.size());
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return false;
        if (read == 0)
            return true;
        // write may take less than offered: of 1000 bytes read, a step of 600 leaves 400 to be
        // written from position 600.
        for (ssize_t written = 0; written < read;) {
            const ssize_t step = ::write(to, m_buffer.data() + written, std::size_t(read - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                return false;
            written += step;
        }
        // Added once the whole block is written, so progress never runs ahead of the data handed
        // to the destination.
        m_progress.bytes += uint64_t(read);
    }
}

bool TreeCopier::fail(const QString& path, int error)
{
    m_failure = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    return false;
}
