#pragma once

#include <QString>

// A file of a data container the database viewer lists: an SQLite database
// (told by its header), or a file a user might take for a database that it
// cannot open.
struct DatabaseFile {
    enum class Kind {
        SQLite,
        // A database of another kind (Realm and others), or a file with a database's name but not its header.
        NotSupported,
        // A pipe, socket or device with a database's name: never opened.
        NotRegularFile,
        // A regular file whose header could not be read.
        Unreadable,
    };

    QString path;
    // The path below the container, as the list shows it.
    QString relativePath;
    qint64 size = 0;
    Kind kind = Kind::NotSupported;
};
