#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TWSimulatorDataContainer;

// The packages of one reading of the Downloads folder: application
// identifier → the packages whose description records it, in listing order
// (the hash itself), and every package once more in file-name order, so that
// the packages whose file name begins with an identifier are found without
// looking at the others. Built by allDownloadContainers and then only read;
// indexByName must follow any change of the hash. The package folders that
// could not be read as packages (most often one still being written) are kept
// too, so that they are followed until they can.
class TWDownloadPackages : public QHash<QString, std::vector<std::shared_ptr<TWSimulatorDataContainer>>> {
public:
    using PackageList = std::vector<std::shared_ptr<TWSimulatorDataContainer>>;

    TWDownloadPackages() = default;
    // These lists, indexed.
    TWDownloadPackages(std::initializer_list<std::pair<QString, PackageList>> lists);

    // Orders every package of the hash by file name.
    void indexByName();
    // The packages whose file name begins with the text, in file-name order.
    PackageList packagesNamedFrom(const QString& prefix) const;

    // A folder with a package's name that is not (yet) a package.
    void addUnreadFolder(const QString& path) { m_unreadFolders.append(path); }
    const QStringList& unreadFolders() const { return m_unreadFolders; }

private:
    PackageList m_byName;
    QStringList m_unreadFolders;
};
