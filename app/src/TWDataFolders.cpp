/*
 * Lists a container's folders with a flag telling whether each is there, and answers the same
 * question for one relative path. Both go through a helper that walks the path one component at a
 * time from the container down. What it learns is remembered for a single call only, so the next
 * call looks at the disk again.
 */
#include "TWDataFolders.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"

#include <QHash>

namespace {

// Whether each component of the relative path is a real directory; the components already looked at
// are remembered in known, keyed by their path.
bool isDirectoryWithin(const QString& containerDirectory, const QString& relativePath, QHash<QString, bool>& known)
{
    // The container directory itself is taken as given; only the components below it are checked.
    QString path = containerDirectory;
    for (const QString& component : relativePath.split(u'/')) {
        path += u'/' + component;
        // "Library/Caches" and "Library/Preferences" share "Library", which is thus looked up, and
        // logged if it is a link, just once per call.
        auto found = known.constFind(path);
        if (found == known.constEnd()) {
            const FileManager::EntryType type = FileManager::typeOfItem(path);
            if (type == FileManager::EntryType::SymbolicLink)
                DXLogWarn("The folder %@ is a symbolic link; it is not followed out of its container", path);
            found = known.insert(path, type == FileManager::EntryType::Directory);
        }
        if (!*found)
            return false;
    }
    return true;
}

}

QList<TWDataFolders::Folder> TWDataFolders::of(const QString& containerDirectory)
{
    const QList<std::pair<QString, QString>> folders = {
        {QStringLiteral("Documents"), QStringLiteral("Documents")},
        {QStringLiteral("Library"), QStringLiteral("Library")},
        {QStringLiteral("Caches"), QStringLiteral("Library/Caches")},
        {QStringLiteral("Preferences"), QStringLiteral("Library/Preferences")},
        {QStringLiteral("tmp"), QStringLiteral("tmp")},
    };
    QHash<QString, bool> known;
    QList<Folder> result;
    // A folder that is not there is still listed, with exists false, so the list keeps its length
    // and order.
    for (const auto& [title, relativePath] : folders)
        result.append({title, containerDirectory + u'/' + relativePath, ::isDirectoryWithin(containerDirectory, relativePath, known)});
    return result;
}

QString TWDataFolders::preferencesFile(const QString& containerDirectory, const QString& appIdentifier)
{
    return containerDirectory + QStringLiteral("/Library/Preferences/") + appIdentifier + QStringLiteral(".plist");
}

bool TWDataFolders::isDirectoryWithin(const QString& containerDirectory, const QString& relativePath)
{
    QHash<QString, bool> known;
    return ::isDirectoryWithin(containerDirectory, relativePath, known);
}
