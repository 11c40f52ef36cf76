/*
 * Fills and redraws a table of downloaded app-data packages from two pieces of state: the list
 * last given and the rows now shown. Giving another application replaces only the list and posts a
 * notification; the rows stay as they are until reloadData resets them or followRescan merges the
 * list into them. Cell texts come from one function, which also decides whether a rescanned
 * package counts as changed.
 */
#include "TWDataSourceDownloads.h"

#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"

#include "FileNameCodec.h"
#include "Formatter.h"
#include "NotificationCenter.h"

std::unique_ptr<TWDataSourceDownloads> TWDataSourceDownloads::dataSourceFor(
    const std::shared_ptr<TWSimulatorApplication>& application)
{
    return std::make_unique<TWDataSourceDownloads>(application ? application->downloadContainers() : std::nullopt);
}

TWDataSourceDownloads::TWDataSourceDownloads(std::optional<DataContainerList> downloadContainers, QObject* parent)
    : TWDataSourceTable(parent)
    , m_downloadContainers(std::move(downloadContainers))
{
    // A named copy, so that begin and end belong to the same vector; two separate value_or calls
    // would give iterators of two different temporaries.
    const DataContainerList packages = m_downloadContainers.value_or(DataContainerList());
    m_rows.assign(packages.begin(), packages.end());
}

void TWDataSourceDownloads::changeApplication(const std::shared_ptr<TWSimulatorApplication>& application)
{
    // The list is replaced before the post, so a listener reading downloadContainers finds the new
    // one, while packageAtRow still answers from the old rows.
    m_downloadContainers = application ? application->downloadContainers() : std::nullopt;
    NotificationCenter::defaultCenter()->postNotificationName(NotifyDownloadChanged);
}

void TWDataSourceDownloads::reloadData()
{
    // The rows may change only between the begin and end calls. A reset makes views drop their
    // selection and indexes, which followRescan avoids.
    beginResetModel();
    const DataContainerList packages = m_downloadContainers.value_or(DataContainerList());
    m_rows.assign(packages.begin(), packages.end());
    endResetModel();
}

void TWDataSourceDownloads::followRescan()
{
    // The folder is the key that pairs an old row with a rescanned package when the object itself
    // is a new one.
    changeRows(m_rows, m_downloadContainers.value_or(DataContainerList()), &TWSimulatorDataContainer::containerDirectory,
               &looksSame);
}

bool TWDataSourceDownloads::looksSame(const TWSimulatorDataContainer& shown, const TWSimulatorDataContainer& rescanned)
{
    // Compares what the cells show, not the raw values: a package going from 12 to 13 files
    // differs, while a size change that formats to the same text does not. The tooltip needs no
    // check, since paired packages share the folder it shows.
    for (int column = 0; column < ColumnCount; ++column) {
        if (textForColumn(column, shown) != textForColumn(column, rescanned))
            return false;
    }
    return true;
}

void TWDataSourceDownloads::tableViewSelectionDidChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(NotifyDownloadChanged);
}

std::shared_ptr<TWSimulatorDataContainer> TWDataSourceDownloads::packageAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    // The caller shares ownership, so the package outlives a later reload that drops its row.
    return m_rows[static_cast<std::size_t>(row)].object;
}

std::optional<QString> TWDataSourceDownloads::folderAtRow(int row) const
{
    const std::shared_ptr<TWSimulatorDataContainer> package = packageAtRow(row);
    if (!package || package->containerDirectory().isEmpty())
        return std::nullopt;
    return package->containerDirectory();
}

int TWDataSourceDownloads::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TWDataSourceDownloads::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWDataSourceDownloads::data(const QModelIndex& index, int role) const
{
    // Only the row is checked, because it indexes m_rows; an unknown column falls through to the
    // empty text of textForColumn.
    if (index.parent().isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const TWSimulatorDataContainer& package = *m_rows[static_cast<std::size_t>(index.row())].object;
    switch (role) {
    case Qt::DisplayRole:
        return textForColumn(index.column(), package);
    case Qt::ToolTipRole:
        return FileNameCodec::displayText(package.containerDirectory());
    default:
        return {};
    }
}

QVariant TWDataSourceDownloads::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Name");
    case DateColumn:
        return tr("Date");
    case InfoColumn:
        return tr("Contents");
    case VersionColumn:
        return tr("Version");
    default:
        return {};
    }
}

QString TWDataSourceDownloads::textForColumn(int column, const TWSimulatorDataContainer& package)
{
    switch (column) {
    case NameColumn: {
        // The package's own name, as the folder in Downloads has it.
        QString name = FileNameCodec::displayText(package.containerUID());
        // Case-sensitive and only at the end: "Trip.xcappdata" shows as "Trip", while
        // "Trip.XCAPPDATA" stays whole.
        if (name.endsWith(QStringLiteral(".xcappdata")))
            name.chop(int(qstrlen(".xcappdata")));
        return name;
    }
    case DateColumn:
        return Formatter::format("%@", package.lastModifiedDate());
    case InfoColumn:
        return Formatter::format("%d files (%@)", package.fileCount(), package.formatTotalFileSize());
    case VersionColumn:
        return package.appVersion().value_or(QString());
    default:
        return {};
    }
}
