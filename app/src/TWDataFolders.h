#pragma once

#include <QList>
#include <QString>

// The folders of a data container a developer goes to most: Documents,
// Library, Library/Caches, Library/Preferences and tmp. Whether each is there
// is a look at the entries themselves, one lstat per path component and none
// twice, so it is cheap enough for the main thread as a menu opens. A folder
// reached through a symbolic link counts as not there (with a WARN), so
// nothing opened from here leads out of the container.
class TWDataFolders {
public:
    struct Folder {
        QString title;
        QString path;
        bool exists = false;
    };

    // The five folders of the container, in menu order.
    static QList<Folder> of(const QString& containerDirectory);
    // The application's own preferences file in the container.
    static QString preferencesFile(const QString& containerDirectory, const QString& appIdentifier);
    // Whether the folder, a path relative to the container, is a directory reached without a symbolic link.
    static bool isDirectoryWithin(const QString& containerDirectory, const QString& relativePath);
};
