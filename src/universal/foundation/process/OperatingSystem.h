#pragma once

#include <QString>

// Facts about the operating system the program runs on.
class OperatingSystem {
public:
    // A human-readable version text: "Version 14.2.1 (Build 23C71)" on macOS,
    // "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)" on Linux.
    static QString operatingSystemVersionString();
};
