#pragma once

#include <QtGlobal>

// A "Vm…" figure of this process from /proc/self/status ("VmRSS", "VmHWM"), in bytes; -1 when unreadable.
// The benchmarks measure memory in a fresh child process per operation and read it here.
qint64 processStatusBytes(const char* field);
