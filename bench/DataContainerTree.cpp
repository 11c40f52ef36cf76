/*
 * Writes numbered files of equal size and patterned content, spread almost evenly over the folders
 * of three areas.
 */
#include "DataContainerTree.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

void DataContainerTree::write(const QString& root)
{
    QByteArray body(kBytes / kFileCount, '\0');
    for (qsizetype index = 0; index < body.size(); ++index)
        body[index] = char((index * 31 + 7) & 0xff);
    const QStringList areas{QStringLiteral("Documents"), QStringLiteral("Library/Caches"),
                            QStringLiteral("Library/Preferences")};
    for (int index = 0; index < kFileCount; ++index) {
        // 3 and 100 share no factor, so each area gets all 100 folders: file 301 goes to
        // Library/Caches/folder-1.
        const QString folder = QStringLiteral("%1/%2/folder-%3").arg(root, areas.at(index % 3)).arg(index % 100);
        QDir().mkpath(folder);
        QFile file(QStringLiteral("%1/file-%2.bin").arg(folder).arg(index));
        // The first byte changes with the index, so neighbouring files differ in content.
        body[0] = char(index);
        if (file.open(QIODevice::WriteOnly))
            file.write(body);
    }
    QDir().mkpath(root + QStringLiteral("/tmp"));
}
