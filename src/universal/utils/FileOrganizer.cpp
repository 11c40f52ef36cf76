/*
 * Resolves names against two roots, the documents directory and a bundle's resource directory, and
 * does the file work there. Editable copies go from the main bundle to the writable directory.
 * Dictionaries and arrays share saveCollection and loadCollection, which work on QVariant, and the
 * public methods only fix the type. The class holds no state, so paths are worked out again on
 * each call.
 */
#include "FileOrganizer.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "PropertyListReader.h"
#include "PropertyListWriter.h"
#include "StandardPaths.h"
#include "SystemLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

std::optional<QStringList> directoryEntries(const QString& directory, const FileOrganizer::Filter& filter)
{
    const QFileInfo info(directory);
    // entryList gives an empty list both for an empty directory and for one it cannot read, so
    // this test is what tells the two apart for the caller.
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return std::nullopt;
    // The System flag also brings in symbolic links whose target is gone, which itemExists counts
    // as present too.
    const QStringList names =
        QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (!filter)
        return names;
    QStringList matching;
    for (const QString& name : names) {
        if (filter(name))
            matching.append(name);
    }
    return matching;
}

// Deletes a file or a symbolic link (not what it points to); a directory only
// when it is empty, so that an odd name can never take the user's files with
// it. Errors are ignored.
void removeItemAtPath(const QString& path)
{
    const QFileInfo info(path);
    // isDir follows symbolic links, so without the second test a link to a directory would go to
    // rmdir instead of being removed as a link.
    if (info.isDir() && !info.isSymLink())
        QDir().rmdir(path);
    else
        QFile::remove(path);
}

bool itemExists(const QString& path)
{
    // QFileInfo::exists is false for a link whose target is gone; the second test counts the link
    // itself, because it still occupies the name.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

void copyFromMainBundle(const QString& name)
{
    const QString target = FileOrganizer::writeableFilePath(name);
    // QFile::copy never overwrites. If something is still at the target, such as a directory with
    // content that removeItemAtPath left alone, the copy fails and the target keeps its
    // permissions.
    if (!QFile::copy(FileOrganizer::bundleFilePath(name), target))
        return;
    // Shipped files may be read-only; the copy is there to be edited.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
}

void saveCollection(const QVariant& collection, const QString& name)
{
    const QString path = FileOrganizer::writeableFilePath(name);
    if (PropertyListWriter::writeFile(collection, path, PropertyListWriter::Format::Xml))
        return;
    // The removal takes an earlier saved file as well, so a later load then finds nothing rather
    // than old data.
    SystemLog::write(Formatter::format("Failed to write %@, deleting", name));
    removeItemAtPath(path);
}

QVariant loadCollection(const QString& name, QMetaType::Type expectedType)
{
    const QString path = FileOrganizer::writeableFilePath(name);
    if (!QFileInfo(path).isFile())
        return {};
    const std::optional<QVariant> value = PropertyListReader::readFile(path);
    // The type must match exactly, with no conversion: an array file read by loadDictionary gives
    // an invalid QVariant here, which toMap turns into an empty map.
    if (!value || value->typeId() != expectedType)
        return {};
    return *value;
}

}

QString FileOrganizer::writeableDirectory()
{
    if (const std::optional<QString> documents = StandardPaths::documentsDirectory())
        return *documents;
    return StandardPaths::appendingPathComponent(StandardPaths::homeDirectory(), QStringLiteral("Documents"));
}

QString FileOrganizer::writeableFilePath(const QString& name)
{
    return StandardPaths::appendingPathComponent(writeableDirectory(), name);
}

std::optional<QString> FileOrganizer::writeableFilePathIfExists(const QString& name)
{
    const QString path = writeableFilePath(name);
    if (!itemExists(path))
        return std::nullopt;
    return path;
}

bool FileOrganizer::ensureWriteableFilePath(const QString& name)
{
    const QString path = writeableFilePath(name);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    // create_directories returns false without an error when the directory is already there, so
    // its return value is ignored, and the error code and a look at the disk decide.
    if (!error && QFileInfo(path).isDir())
        return true;
    const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("Not a directory");
    DXLogError("Error Creating Directory: %@", Formatter::format("%@ (%@)", reason, path));
    return false;
}

std::optional<QStringList> FileOrganizer::writeableFilesMatching(const Filter& filter)
{
    return directoryEntries(writeableDirectory(), filter);
}

QString FileOrganizer::bundleFilePath(const QString& name)
{
    return bundleFilePath(name, *Bundle::mainBundle());
}

QString FileOrganizer::bundleFilePath(const QString& name, const Bundle& classBundle)
{
    return StandardPaths::appendingPathComponent(classBundle.resourcePath(), name);
}

std::optional<QStringList> FileOrganizer::bundleFilesMatching(const Filter& filter, const Bundle& classBundle)
{
    return directoryEntries(classBundle.resourcePath(), filter);
}

bool FileOrganizer::createEditableCopyOfFileIfNeeded(const QString& name)
{
    if (itemExists(writeableFilePath(name)))
        return false;
    copyFromMainBundle(name);
    return true;
}

void FileOrganizer::createEditableCopyOfFile(const QString& name)
{
    // The old copy has to go first, because the copy step does not replace an existing file.
    removeEditableFile(name);
    copyFromMainBundle(name);
}

void FileOrganizer::forceRebuildEditable(const QString& name)
{
    // Only deletes; a new copy appears when one of the createEditableCopy methods is next called
    // for the name.
    removeEditableFile(name);
}

void FileOrganizer::removeEditableFile(const QString& name)
{
    const QString path = writeableFilePath(name);
    if (itemExists(path))
        removeItemAtPath(path);
}

void FileOrganizer::saveDictionary(const QVariantMap& dictionary, const QString& name)
{
    saveCollection(dictionary, name);
}

void FileOrganizer::saveArray(const QVariantList& array, const QString& name)
{
    saveCollection(array, name);
}

QVariantMap FileOrganizer::loadDictionary(const QString& name)
{
    return loadCollection(name, QMetaType::QVariantMap).toMap();
}

QVariantList FileOrganizer::loadArray(const QString& name)
{
    return loadCollection(name, QMetaType::QVariantList).toList();
}
