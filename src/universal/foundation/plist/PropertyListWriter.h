#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Writes Qt values as binary or XML property lists, with the mapping of PropertyListReader. Accepted:
// QVariantMap, QVariantHash, QVariantList, QStringList, QString, QByteArray, a valid QDateTime within
// 1933-12-13..2069-01-19, bool, the integer types, double and float. Anything else, a text holding U+0000,
// more than kMaximumNodeCount values, or nesting and sizes beyond the reader's limits give an absent
// result: the writer never produces a file that the reader would refuse. XML keeps dates to the second
// (the format's own precision), binary to the millisecond.
class PropertyListWriter {
public:
    enum class Format { Xml, Binary };

    // Values written, dictionary keys included. libplist's binary writer and its dictionaries take
    // quadratic time in the number of distinct values: 100,000 take about half a second, a million half a
    // minute.
    static constexpr qint64 kMaximumNodeCount = 100'000;

    static std::optional<QByteArray> data(const QVariant& value, Format format);
    // Writes atomically (temporary file + rename, QSaveFile); false on failure, the old file is left intact.
    static bool writeFile(const QVariant& value, const QString& path, Format format);
};
