#include "HeapGrowth.h"

// The system allocator keeps regions per processor and grows them in large steps already.
void HeapGrowth::preferLargeSteps()
{
}
