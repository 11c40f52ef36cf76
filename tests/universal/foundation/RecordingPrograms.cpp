#include "RecordingPrograms.h"

#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

RecordingPrograms::RecordingPrograms()
{
    if (!m_temporary.isValid())
        return;
    // The scripts report pwd -P, which has symbolic links resolved, so paths built from the root
    // must be canonical to compare equal.
    m_root = QDir(m_temporary.path()).canonicalPath();
    TestSupport::makeDirectory(binDirectory());
    TestSupport::makeDirectory(m_root + QStringLiteral("/targets"));
    m_path.emplace("PATH", (binDirectory() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    m_terminal.emplace("TERMINAL", std::nullopt);
    m_bus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the announcements";
        return;
    }
    m_announcements = ends[0];
    // Both ends were opened close-on-exec. The flag is cleared on this one alone, so started
    // programs inherit the writing end but not the reading end.
    m_announcing = ends[1];
    ::fcntl(m_announcing, F_SETFD, 0);
}

RecordingPrograms::~RecordingPrograms()
{
    for (const int end : {m_announcements, m_announcing}) {
        if (end >= 0)
            ::close(end);
    }
    if (m_temporary.isValid())
        ExactFileTree::remove(m_temporary.path());
}

void RecordingPrograms::install(const QString& name)
{
    // The announcement goes through the inherited end by its number (the
    // shell's own redirection takes single digits only); a program started
    // after watching stopped finds it closed and stays silent.
    // Fields end in NUL so that blanks, quotes and line feeds arrive unchanged;
    // the "x" keeps the command substitution from dropping a directory's
    // trailing line feeds, and the last character dropped is pwd's own.
    const QString path = binDirectory() + u'/' + name;
    // The record is written under a .tmp name and then moved, so a waiting test never reads half
    // of it. /bin/mv has its full path because tests may cut PATH down to the bin directory. The
    // name lands inside single quotes, so it must not contain one.
    TestSupport::writeFile(path, QStringLiteral("#!/bin/sh\n"
                                                "{ printf '%s\\n' '%2' > /dev/fd/%3; } 2> /dev/null\n"
                                                "directory=$(pwd -P; echo x)\n"
                                                "directory=${directory%x}\n"
                                                "directory=${directory%?}\n"
                                                "printf '%s\\0' \"$directory\" \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                                     .arg(recordPath(name), name, QString::number(m_announcing))
                                     .toUtf8());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString RecordingPrograms::recordPath(const QString& name) const
{
    return m_root + u'/' + name + QStringLiteral(".record");
}

bool RecordingPrograms::hasRecord(const QString& name) const
{
    return QFile::exists(recordPath(name));
}

void RecordingPrograms::forgetRecord(const QString& name)
{
    QFile::remove(recordPath(name));
}

QStringList RecordingPrograms::waitForRecord(const QString& name) const
{
    if (!TestSupport::waitUntil([&] { return hasRecord(name); }))
        return {};
    QList<QByteArray> fields = TestSupport::readFile(recordPath(name)).split('\0');
    // Every field ends in NUL, so splitting leaves an empty piece after the last one: "/d\0a\0"
    // gives "/d", "a" and "". Only that piece goes; empty arguments stay.
    fields.removeLast();
    QStringList record;
    for (const QByteArray& field : fields)
        record << FileNameCodec::decode(field);
    return record;
}

QStringList RecordingPrograms::programsStarted()
{
    // Our own writing end would keep the pipe open, and the loop would never see its end.
    if (m_announcing >= 0) {
        ::close(m_announcing);
        m_announcing = -1;
    }
    QByteArray announced;
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    while (m_announcements >= 0) {
        pollfd reading{m_announcements, POLLIN, 0};
        // The remaining time shrinks over the whole loop, so the 10 seconds are a total and not a
        // limit for each read.
        const int ready = ::poll(&reading, 1, int(deadline.remainingTime()));
        if (ready == 0) {
            ADD_FAILURE() << "programs started by the test still run: " << announced.toStdString();
            break;
        }
        char chunk[512];
        // A failed poll is treated like a failed read: EINTR tries again, any other error ends the
        // loop. A read of 0 bytes means that the last writer is gone.
        const ssize_t received = ready < 0 ? -1 : ::read(m_announcements, chunk, sizeof chunk);
        if (received == 0)
            break;
        if (received > 0)
            announced.append(chunk, received);
        else if (errno != EINTR)
            break;
    }
    QStringList names = QString::fromUtf8(announced).split(u'\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

QString RecordingPrograms::makeTarget(const QString& name) const
{
    const QString directory = m_root + QStringLiteral("/targets/") + name;
    // mkdir makes one level and fails on an existing directory, so a name may be used once and its
    // parents must be there.
    EXPECT_EQ(::mkdir(FileNameCodec::encode(directory).constData(), 0755), 0) << name.toStdString();
    return directory;
}
