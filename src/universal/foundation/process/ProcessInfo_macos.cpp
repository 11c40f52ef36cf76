#include "ProcessInfo.h"

#include <mach/mach.h>

uint64_t ProcessInfo::currentThreadNumber()
{
    const mach_port_t port = mach_thread_self();
    mach_port_deallocate(mach_task_self(), port);
    return port;
}

uint64_t ProcessInfo::residentMemorySize()
{
    mach_task_basic_info_data_t info {};
    mach_msg_type_number_t count = MACH_TASK_BASIC_INFO_COUNT;
    if (task_info(mach_task_self(), MACH_TASK_BASIC_INFO, reinterpret_cast<task_info_t>(&info), &count)
        != KERN_SUCCESS)
        return 0;
    return info.resident_size;
}
