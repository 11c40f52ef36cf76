#pragma once

// How the C library's heap grows in this process. A program that builds a
// large structure at once on several threads, and ends soon after, asks for
// large steps: each thread's heap then grows a few times instead of a page
// at a time, where every step is a call into the kernel that holds up the
// page faults of all other threads. Freed memory then stays with the process
// until it ends, so a long-running program does not ask for it.
class HeapGrowth {
public:
    // Call before the threads start.
    static void preferLargeSteps();
};
