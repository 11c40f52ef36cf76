#include "ReportPipe.h"

#include <fcntl.h>
#include <unistd.h>

bool ReportPipe::open(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC) == 0;
}
