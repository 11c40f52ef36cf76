#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Comma-separated values as spreadsheets read them: a field holding a comma,
// a quote, a carriage return or a line feed (or starting or ending with a
// space) is put in quotes with its quotes doubled; lines end with CR LF.
class CsvWriter {
public:
    static QString field(const QString& text);
    // One record, its line ending included, as UTF-8.
    static QByteArray line(const QStringList& fields);
};
