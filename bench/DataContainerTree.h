#pragma once

#include <QString>

// The application data the save and load benchmarks copy: Documents,
// Library/Caches and Library/Preferences in 100 folders each, kFileCount
// files that together hold kBytes, and an empty tmp.
class DataContainerTree {
public:
    static constexpr int kFileCount = 20'000;
    static constexpr qint64 kBytes = 500'000'000;

    // Writes the tree under root, next to what is already there.
    static void write(const QString& root);
};
