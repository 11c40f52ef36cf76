#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Reads binary ("bplist00") and XML property lists into Qt values:
// dictionary → QVariantMap, array → QVariantList, string → QString, data → QByteArray,
// date → QDateTime in UTC (an invalid QDateTime for a date that libplist cannot carry, outside
// 1933-12-13..2069-01-19), integer → qlonglong (qulonglong for unsigned values above INT64_MAX),
// real → double, boolean → bool, UID → qulonglong.
//
// The bytes are untrusted: they are size-checked, and the binary object graph or the XML nesting is
// checked before libplist sees them, so that hostile input gives an absent result instead of a crash,
// a stack overflow or an exponential blow-up.
class PropertyListReader {
public:
    static constexpr qint64 kMaximumFileSize = 32 * 1024 * 1024;
    // Containers nested deeper than this are refused; a top-level array of strings has depth 1.
    static constexpr int kMaximumDepth = 512;
    // Values in the document, dictionary keys included, each use of a shared binary object counted.
    static constexpr qint64 kMaximumNodeCount = 1'000'000;

    // Reads a binary or XML property list file; absent when the file is missing, unreadable, larger than the
    // limit, not a property list, truncated, malformed, too deeply nested or too large when expanded.
    static std::optional<QVariant> readFile(const QString& path);
    static std::optional<QVariant> readData(const QByteArray& data);
    // The same, but also absent when the top level is not a dictionary.
    static std::optional<QVariantMap> readDictionaryFile(const QString& path);
    static std::optional<QVariantMap> readDictionaryData(const QByteArray& data);
};
