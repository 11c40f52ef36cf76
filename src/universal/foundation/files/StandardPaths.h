#pragma once

#include <QString>

#include <optional>

// The user's standard folders and path clean-up.
class StandardPaths {
public:
    static QString homeDirectory();
    // The first user Downloads folder the platform names; absent when it names none.
    static std::optional<QString> downloadsDirectory();
    static std::optional<QString> documentsDirectory();

    // Expands a leading "~", resolves "." and ".." components, drops doubled separators.
    static QString standardizedPath(const QString& path);
    // Joins two path parts with exactly one "/" between them.
    static QString appendingPathComponent(const QString& path, const QString& component);
    static QString lastPathComponent(const QString& path);
};
