/*
 * Finds one line of /proc/self/status by its key and turns the figure, given there in kB, into
 * bytes by multiplying by 1024.
 */
#include "ProcessStatus.h"

#include <QByteArray>
#include <QFile>

qint64 processStatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
