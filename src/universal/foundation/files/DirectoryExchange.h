#pragma once

#include <QString>

// Two directories trade places in one step of the file system: afterwards
// each path names what the other named, and no moment exists in which
// either path is missing or holds a mixture. Both must be on one file system.
class DirectoryExchange {
public:
    // True when the two were exchanged; otherwise both are as they were and failure says why.
    static bool exchange(const QString& first, const QString& second, QString& failure);
};
