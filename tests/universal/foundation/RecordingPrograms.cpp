#include "RecordingPrograms.h"

#include "ExactFileTree.h"
#include "FileNameCodec.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

void restore(const char* name, const QByteArray& value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

}

RecordingPrograms::RecordingPrograms()
    : m_savedPath(qgetenv("PATH"))
    , m_savedTerminal(qgetenv("TERMINAL"))
    , m_savedBus(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
    if (!m_temporary.isValid())
        return;
    m_root = QDir(m_temporary.path()).canonicalPath();
    TestSupport::makeDirectory(binDirectory());
    TestSupport::makeDirectory(m_root + QStringLiteral("/targets"));
    qputenv("PATH", (binDirectory() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
    qunsetenv("TERMINAL");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tarnwick-test-bus");
}

RecordingPrograms::~RecordingPrograms()
{
    if (m_temporary.isValid())
        ExactFileTree::remove(m_temporary.path());
    restore("PATH", m_savedPath);
    restore("TERMINAL", m_savedTerminal);
    restore("DBUS_SESSION_BUS_ADDRESS", m_savedBus);
}

void RecordingPrograms::install(const QString& name)
{
    // Fields end in NUL so that blanks, quotes and line feeds arrive unchanged;
    // the "x" keeps the command substitution from dropping a directory's
    // trailing line feeds, and the last character dropped is pwd's own.
    const QString path = binDirectory() + u'/' + name;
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

QStringList RecordingPrograms::waitForRecord(const QString& name) const
{
    if (!TestSupport::waitUntil([&] { return hasRecord(name); }))
        return {};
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
    EXPECT_EQ(::mkdir(FileNameCodec::encode(directory).constData(), 0755), 0) << name.toStdString();
    return directory;
}
