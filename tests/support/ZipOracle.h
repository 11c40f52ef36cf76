#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An independent reader of zip archives for checking the ones we write:
// Python's zipfile, run as a child process, verifies every entry's checksum
// and lists the entries.
class ZipOracle {
public:
    struct Entry {
        QString name;
        QList<int> dateTime; // year, month, day, hour, minute, second as stored
        int method = -1;     // 0 stored, 8 deflated
        QByteArray content;
    };

    // The archive's entries in their stored order; fails the test and answers
    // nothing when the archive cannot be read.
    static QList<Entry> entries(const QString& archivePath);
};
