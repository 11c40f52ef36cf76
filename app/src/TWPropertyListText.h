#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

// How the preferences viewer names and shows property-list values: the type,
// a one-line summary (dates readable, data as its size and first bytes in hex,
// containers as their count), the full text a copy puts on the clipboard, and
// the key paths ("root.items[3].name") that name a value in its document.
class TWPropertyListText {
    Q_DECLARE_TR_FUNCTIONS(TWPropertyListText)

public:
    // The path of the document's top value.
    static QString rootPath() { return QStringLiteral("root"); }
    // A dictionary entry's path: ".key" for a plain name, ["key"] (quoted) for any other key.
    static QString childPath(const QString& parentPath, const QString& key);
    // An array element's path: "[index]".
    static QString childPath(const QString& parentPath, qsizetype index);

    static bool isContainer(const QVariant& value);
    // The number of entries of a dictionary or array, 0 for anything else.
    static qsizetype childCount(const QVariant& value);
    // "Dictionary", "Array", "String", "Integer", "Real", "Boolean", "Date" or "Data".
    static QString typeName(const QVariant& value);
    // One line for the value column: a string's first line, at most kSummaryLength characters.
    static QString summary(const QVariant& value);
    // What "Copy Value" puts on the clipboard: the whole text or number, a date in ISO 8601,
    // data as hex, a container as an XML property list.
    static QString copyText(const QVariant& value);

    static constexpr int kSummaryLength = 200;
    // The bytes of a data value shown in hex in its summary.
    static constexpr int kHexPreviewBytes = 16;
};
