#include "ProcessInfo.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <sys/syscall.h>
#include <unistd.h>

uint64_t ProcessInfo::currentThreadNumber()
{
    return static_cast<uint64_t>(::syscall(SYS_gettid));
}

uint64_t ProcessInfo::residentMemorySize()
{
    // The kernel reports /proc files with size 0, so this is read as a stream
    // up to a bound rather than through the size-checked regular-file read.
    // The line is "size resident shared text lib data dt", counted in pages.
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.read(256).simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    bool valid = false;
    const qulonglong pages = fields.at(1).toULongLong(&valid);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!valid || pageSize <= 0)
        return 0;
    return pages * static_cast<uint64_t>(pageSize);
}
