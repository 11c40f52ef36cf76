/*
 * Serves the rows, texts, icons and search keys of one device's applications to a table view. The
 * held device and the rows change together: changeDevice resets the whole model for another
 * device, while followRescan swaps in a new copy of the device and lets changeRows touch only rows
 * that differ. Everything shown is read from the row's application object on request, except the
 * icon, which is converted once and kept in the row. Selection changes go out through the
 * notification centre.
 */
#include "TWDataSourceApplications.h"

#include "TWDataSourceDevices.h"
#include "TWDataSourceFilter.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"

#include "Formatter.h"
#include "NotificationCenter.h"

#include <QPixmap>
#include <QSize>

std::unique_ptr<TWDataSourceApplications> TWDataSourceApplications::dataSourceForDevice(
    std::shared_ptr<TWSimulatorDevice> device)
{
    return std::make_unique<TWDataSourceApplications>(std::move(device));
}

TWDataSourceApplications::TWDataSourceApplications(std::shared_ptr<TWSimulatorDevice> device, QObject* parent)
    : TWDataSourceTable(parent)
    , m_device(std::move(device))
{
    const std::vector<std::shared_ptr<TWSimulatorApplication>> applications = applicationsOf(m_device);
    // Each shared pointer turns into a Row through Row's implicit constructor, with no icon made
    // yet.
    m_rows.assign(applications.begin(), applications.end());
}

bool TWDataSourceApplications::isSameDevice(const std::shared_ptr<TWSimulatorDevice>& device) const
{
    // With no device held the answer is false, even for a null argument, so changeDevice(nullptr)
    // on an empty table still resets it.
    return m_device && m_device->isSameDevice(device);
}

void TWDataSourceApplications::changeDevice(std::shared_ptr<TWSimulatorDevice> device)
{
    // Another object for the same device is ignored here and the held one stays; taking over a
    // rescanned copy is followRescan's part.
    if (isSameDevice(device))
        return;
    beginResetModel();
    m_device = std::move(device);
    const std::vector<std::shared_ptr<TWSimulatorApplication>> applications = applicationsOf(m_device);
    m_rows.assign(applications.begin(), applications.end());
    endResetModel();
}

void TWDataSourceApplications::followRescan(std::shared_ptr<TWSimulatorDevice> rescanned)
{
    // Compares the objects, not the identifiers: a rescanned copy of the same device is a
    // different object and goes on.
    if (rescanned == m_device)
        return;
    // Every row's search key holds its device's own fields: when those changed, every row did.
    const bool sameDevice = m_device && rescanned
                            && TWDataSourceDevices::searchFields(*m_device) == TWDataSourceDevices::searchFields(*rescanned);
    // The comparison above needs the old device, so it is replaced only now. It has to be in place
    // before the rows change, because searchKeyAtRow reads m_device and a key asked for during the
    // change must hold the new device's fields.
    m_device = std::move(rescanned);
    changeRows(m_rows, applicationsOf(m_device), &TWSimulatorApplication::appIdentifier,
               [sameDevice](const TWSimulatorApplication& shown, const TWSimulatorApplication& application) {
                   // When the device's fields differ, or either device was null, each application
                   // counts as changed, so that views and filters ask for its search key again.
                   return sameDevice && looksSame(shown, application);
               });
}

std::vector<std::shared_ptr<TWSimulatorApplication>>
TWDataSourceApplications::applicationsOf(const std::shared_ptr<TWSimulatorDevice>& device)
{
    // No device and a device without an application list both give an empty table.
    if (!device || !device->applications())
        return {};
    return *device->applications();
}

bool TWDataSourceApplications::looksSame(const TWSimulatorApplication& shown, const TWSimulatorApplication& rescanned)
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (textForColumn(column, shown) != textForColumn(column, rescanned))
            return false;
    }
    // The identifier and the bundle path are compared because the tooltip, the search key and
    // folderAtRow use them, though no column shows them. cacheKey names the image data, not its
    // look: an icon loaded anew with equal pixels has another key, and its row counts as changed.
    return shown.appIdentifier() == rescanned.appIdentifier() && shown.bundlePath() == rescanned.bundlePath()
           && shown.icon().cacheKey() == rescanned.icon().cacheKey();
}

int TWDataSourceApplications::heightOfRow(int) const
{
    return 32;
}

void TWDataSourceApplications::tableViewSelectionDidChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(kNotifyApplicationChanged);
}

std::shared_ptr<TWSimulatorApplication> TWDataSourceApplications::applicationAtRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)].object;
}

int TWDataSourceApplications::rowForApplicationIdentifier(const QString& identifier) const
{
    for (int row = 0; row < rowCount(); ++row) {
        // The loop stays within rowCount, so applicationAtRow is not null here. The first match
        // wins.
        if (applicationAtRow(row)->appIdentifier() == identifier)
            return row;
    }
    return -1;
}

std::optional<QString> TWDataSourceApplications::folderAtRow(int row) const
{
    const std::shared_ptr<TWSimulatorApplication> application = applicationAtRow(row);
    if (!application)
        return std::nullopt;
    return application->bundlePath();
}

int TWDataSourceApplications::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TWDataSourceApplications::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWDataSourceApplications::data(const QModelIndex& index, int role) const
{
    if (index.parent().isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const TWSimulatorApplication& application = *m_rows[row].object;
    switch (role) {
    case Qt::DisplayRole:
        return textForColumn(index.column(), application);
    case Qt::DecorationRole:
        return index.column() == NameColumn ? imageAtRow(row) : QVariant();
    case Qt::ToolTipRole:
        return application.appIdentifier();
    case TWDataSourceFilter::SearchKeyRole:
        return searchKeyAtRow(row);
    case Qt::SizeHintRole:
        // A width of -1 leaves the width open; only the height is given.
        return QSize(-1, heightOfRow(index.row()));
    default:
        return {};
    }
}

QVariant TWDataSourceApplications::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Application");
    case FilesColumn:
        return tr("Data");
    default:
        return {};
    }
}

QString TWDataSourceApplications::textForColumn(int column, const TWSimulatorApplication& application)
{
    switch (column) {
    case NameColumn:
        // A missing name is shown as "error", but searchKeyAtRow puts an empty text in its place,
        // so filtering for "error" does not find such rows by their name.
        return application.applicationName().value_or(QStringLiteral("error"));
    case FilesColumn: {
        const std::shared_ptr<TWSimulatorDataContainer> container = application.lastDataContainer();
        if (!container)
            return {};
        // A container with 12 files gives a text starting "12 files (", followed by its formatted
        // size; without a container the cell stays empty.
        return Formatter::format("%d files (%@)", container->fileCount(), container->formatTotalFileSize());
    }
    default:
        return {};
    }
}

QString TWDataSourceApplications::searchKeyAtRow(std::size_t row) const
{
    const TWSimulatorApplication& application = *m_rows[row].object;
    QStringList fields = m_device ? TWDataSourceDevices::searchFields(*m_device) : QStringList();
    fields << application.applicationName().value_or(QString()) << application.appIdentifier();
    return TWDataSourceFilter::searchKey(fields);
}

QVariant TWDataSourceApplications::imageAtRow(std::size_t row) const
{
    // There are two kinds of empty: no value means the icon was not made yet, a null QIcon means
    // the application has no image. Keeping the null icon saves trying the conversion at each
    // repaint. The member is mutable because data, which is const, leads here.
    std::optional<QIcon>& icon = m_rows[row].icon;
    if (!icon) {
        const QImage& image = m_rows[row].object->icon();
        icon = image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
    }
    if (icon->isNull())
        return {};
    return *icon;
}
