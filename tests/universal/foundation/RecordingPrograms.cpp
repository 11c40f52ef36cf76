/*
 * Writes shell scripts that record how they were started, and reads those records back. The
 * constructor lays out the directories and then points the environment at them; install() puts a
 * script into the bin directory, and waitForRecord() polls for the file that script leaves behind.
 * A record stays until forgetRecord() removes it, so waiting for a second run of the same program
 * needs that call first, or the old record is returned.
 */
#include "RecordingPrograms.h"

#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Without a temporary directory nothing is set up: the root stays empty and the environment
// untouched, so check isValid() before use.
RecordingPrograms::RecordingPrograms()
{
    if (!m_temporary.isValid())
        return;
    // The scripts record pwd -P, which resolves symbolic links; a root that still contained one
    // would not match the recorded directory.
    m_root = QDir(m_temporary.path()).canonicalPath();
    TestSupport::makeDirectory(binDirectory());
    TestSupport::makeDirectory(m_root + QStringLiteral("/targets"));
    // Replaces the old PATH instead of extending it, so programs installed elsewhere are not found
    // by name.
    m_path.emplace("PATH", (binDirectory() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    m_terminal.emplace("TERMINAL", std::nullopt);
    m_bus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
}

// The tree is removed while the overrides still hold; the members then go in reverse order, the
// overrides before the temporary directory.
RecordingPrograms::~RecordingPrograms()
{
    if (m_temporary.isValid())
        ExactFileTree::remove(m_temporary.path());
}

void RecordingPrograms::install(const QString& name)
{
    // Fields end in NUL so that blanks, quotes and line feeds arrive unchanged;
    // the "x" keeps the command substitution from dropping a directory's
    // trailing line feeds, and the last character dropped is pwd's own.
    const QString path = binDirectory() + u'/' + name;
    // printf repeats its format for each argument, so a run in /a with the argument b writes "/a",
    // NUL, "b", NUL. The record is written under a temporary name and then renamed within the same
    // directory, so a waiting test does not see half of it. The path stands in single quotes in
    // the script and must not contain one.
    TestSupport::writeFile(path, QStringLiteral("#!/bin/sh\n"
                                                "directory=$(pwd -P; echo x)\n"
                                                "directory=${directory%x}\n"
                                                "directory=${directory%?}\n"
                                                "printf '%s\\0' \"$directory\" \"$@\" > '%1.tmp' && /bin/mv '%1.tmp' '%1'\n")
                                     .arg(recordPath(name))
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

// A timeout gives an empty list, which cannot be mistaken for a record because a record holds at
// least the directory.
QStringList RecordingPrograms::waitForRecord(const QString& name) const
{
    if (!TestSupport::waitUntil([&] { return hasRecord(name); }))
        return {};
    // Each field ends in NUL, so the split leaves one empty piece after the last; only that one is
    // dropped, and empty arguments are kept.
    QList<QByteArray> fields = TestSupport::readFile(recordPath(name)).split('\0');
    fields.removeLast();
    QStringList record;
    for (const QByteArray& field : fields)
        record << FileNameCodec::decode(field);
    return record;
}

QString RecordingPrograms::makeTarget(const QString& name) const
{
    const QString directory = m_root + QStringLiteral("/targets/") + name;
    // Calls mkdir directly so that the encoded bytes become the name as they are. An existing
    // directory fails the expectation, but the path is still returned.
    EXPECT_EQ(::mkdir(FileNameCodec::encode(directory).constData(), 0755), 0) << name.toStdString();
    return directory;
}
