#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Bundle;

// The two places where the library keeps files: the writable directory (the
// user's Documents folder; inside the container in a sandbox) for files the
// program makes, and a bundle's read-only resource directory for files that
// ship with it. Around them: subdirectories, filtered listings, editable
// copies of shipped files, and dictionaries and arrays saved as XML property
// lists. Every operation answers rather than fails; it may be called from any
// thread.
class FileOrganizer {
public:
    using Filter = std::function<bool(const QString& name)>;

    FileOrganizer() = delete;

    static QString writeableDirectory();
    // The writable directory joined with the name (which may contain "/"); nothing is created.
    static QString writeableFilePath(const QString& name);
    static std::optional<QString> writeableFilePathIfExists(const QString& name);
    // Creates that directory with all missing parents; true when it exists afterwards.
    static bool ensureWriteableFilePath(const QString& name);
    // The writable directory's entry names in name order, those the filter
    // accepts when one is given; absent when the directory cannot be listed.
    static std::optional<QStringList> writeableFilesMatching(const Filter& filter);

    static QString bundleFilePath(const QString& name);
    // The resource path in the bundle that holds the calling code.
    static QString bundleFilePath(const QString& name, const Bundle& classBundle);
    static std::optional<QStringList> bundleFilesMatching(const Filter& filter, const Bundle& classBundle);

    // Copies the main bundle's file of that name into the writable directory
    // unless something is there already; true when a copy was attempted.
    static bool createEditableCopyOfFileIfNeeded(const QString& name);
    // Replaces the editable copy with a fresh one from the main bundle.
    static void createEditableCopyOfFile(const QString& name);
    static void forceRebuildEditable(const QString& name);
    static void removeEditableFile(const QString& name);

    // Writes the collection atomically as an XML property list at the
    // writable path; when that fails, whatever is at the path is deleted and
    // the system log says so.
    static void saveDictionary(const QVariantMap& dictionary, const QString& name);
    static void saveArray(const QVariantList& array, const QString& name);
    // The saved collection, or an empty one when the file is missing or holds something else.
    static QVariantMap loadDictionary(const QString& name);
    static QVariantList loadArray(const QString& name);
};
