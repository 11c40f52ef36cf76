#include "HeapGrowth.h"

#include <malloc.h>

namespace {

// Each thread's heap is reserved in 64 MiB; this much of it is made usable at once.
constexpr int kGrowthStep = 16 * 1024 * 1024;

}

void HeapGrowth::preferLargeSteps()
{
    ::mallopt(M_TOP_PAD, kGrowthStep);
}
