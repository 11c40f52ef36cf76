#include "ProcessInfo.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <unistd.h>

#ifdef Q_OS_MACOS
#include <mach/mach.h>
#else
#include <sys/syscall.h>
#endif

uint32_t ProcessInfo::processIdentifier()
{
    return static_cast<uint32_t>(::getpid());
}

uint64_t ProcessInfo::currentThreadNumber()
{
#ifdef Q_OS_MACOS
    const mach_port_t port = mach_thread_self();
    mach_port_deallocate(mach_task_self(), port);
    return port;
#else
    return static_cast<uint64_t>(::syscall(SYS_gettid));
#endif
}

uint64_t ProcessInfo::residentMemorySize()
{
#ifdef Q_OS_MACOS
    mach_task_basic_info_data_t info {};
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count)
        != KERN_SUCCESS)
        return 0;
    return info.resident_size;
#else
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
#endif
}
