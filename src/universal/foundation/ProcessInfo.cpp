/*
 * Asks the system for the process and thread numbers on each call and caches nothing.
 */
#include "ProcessInfo.h"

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
    // mach_thread_self adds a reference to the port; without this release each call would leak
    // one.
    mach_port_deallocate(mach_task_self(), port);
    return port;
#else
    return static_cast<uint64_t>(::syscall(SYS_gettid));
#endif
}
