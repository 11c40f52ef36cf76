/*
 * Feeds the application table from one held device, reading names, file counts and search keys
 * from it on each request. Icons are the exception: they are kept by row number in m_icons, so
 * every change of device or reload empties that cache inside the model reset. Selecting a device
 * goes through changeDevice and a rescan through followRescan; they differ in what they regard as
 * unchanged.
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
}

bool TWDataSourceApplications::isSameDevice(const std::shared_ptr<TWSimulatorDevice>& device) const
{
    return m_device && m_device->isSameDevice(device);
}

void TWDataSourceApplications::changeDevice(std::shared_ptr<TWSimulatorDevice> device)
{
    // Selecting the device already shown causes no model reset, so the views on this model keep
    // their selection and scroll position.
    if (isSameDevice(device))
        return;
    beginResetModel();
    m_device = std::move(device);
    // Icons are stored by row, and imageAtRow compares just the count. Going from a device with 5
    // applications to another with 5 would otherwise show the old icons.
    m_icons.clear();
    endResetModel();
}

void TWDataSourceApplications::followRescan(std::shared_ptr<TWSimulatorDevice> rescanned)
{
    // Compares the objects, not the identifiers. A rescanned copy has the same identifier as the
    // held device, so changeDevice would ignore it and keep the old scan's rows.
    if (rescanned == m_device)
        return;
    beginResetModel();
    m_device = std::move(rescanned);
    m_icons.clear();
    endResetModel();
}

void TWDataSourceApplications::reloadData()
{
    beginResetModel();
    m_icons.clear();
    endResetModel();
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
    // Covers -1, which Qt uses for no row, before the cast to an unsigned index would turn it into
    // a huge number.
    if (!m_device || row < 0 || row >= rowCount())
        return nullptr;
    return m_device->applicationAtIndex(static_cast<std::size_t>(row));
}

int TWDataSourceApplications::rowForApplicationIdentifier(const QString& identifier) const
{
    for (int row = 0; row < rowCount(); ++row) {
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
    // Rows have no children: Qt asks with a valid parent for those and must get 0, or the table
    // would look like a tree.
    if (parent.isValid() || !m_device)
        return 0;
    return static_cast<int>(m_device->countOfApplications());
}

int TWDataSourceApplications::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWDataSourceApplications::data(const QModelIndex& index, int role) const
{
    if (!m_device || index.parent().isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return textForColumn(index.column(), row);
    case Qt::DecorationRole:
        return index.column() == NameColumn ? imageAtRow(row) : QVariant();
    case Qt::ToolTipRole:
        if (const std::shared_ptr<TWSimulatorApplication> application = m_device->applicationAtIndex(row))
            return application->appIdentifier();
        return {};
    case TWDataSourceFilter::SearchKeyRole:
        return searchKeyAtRow(row);
    case Qt::SizeHintRole:
        // The width of -1 leaves the width unset; the hint carries just the row height of 32.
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

QString TWDataSourceApplications::textForColumn(int column, std::size_t row) const
{
    switch (column) {
    case NameColumn:
        return m_device->applicationNameAtIndex(row).value_or(QStringLiteral("error"));
    case FilesColumn: {
        const std::shared_ptr<TWSimulatorApplication> application = m_device->applicationAtIndex(row);
        const std::shared_ptr<TWSimulatorDataContainer> container =
            application ? application->lastDataContainer() : nullptr;
        // Without a data container the cell stays empty, which tells it apart from a container
        // that holds 0 files.
        if (!container)
            return {};
        return Formatter::format("%d files (%@)", container->fileCount(), container->formatTotalFileSize());
    }
    default:
        return {};
    }
}

QString TWDataSourceApplications::searchKeyAtRow(std::size_t row) const
{
    const std::shared_ptr<TWSimulatorApplication> application = m_device->applicationAtIndex(row);
    // The device's fields go in even when the application is null, so the row still matches a
    // filter for its device.
    QStringList fields = TWDataSourceDevices::searchFields(*m_device);
    if (application)
        fields << application->applicationName().value_or(QString()) << application->appIdentifier();
    return TWDataSourceFilter::searchKey(fields);
}

QVariant TWDataSourceApplications::imageAtRow(std::size_t row) const
{
    // After a reload the cache is empty, so the first request sizes it to one unset entry per
    // application. With 8 applications, 0 differs from 8 and eight entries are made; later
    // requests find 8 and keep them.
    if (m_icons.size() != m_device->countOfApplications())
        m_icons.assign(m_device->countOfApplications(), std::nullopt);
    std::optional<QIcon>& icon = m_icons[row];
    // An unset entry means the icon was not asked for yet, while a null QIcon means it was and
    // there is none. An application without an icon is thus looked up once, not on each repaint.
    if (!icon) {
        const std::optional<QImage> image = m_device->applicationIconAtIndex(row);
        icon = image && !image->isNull() ? QIcon(QPixmap::fromImage(*image)) : QIcon();
    }
    if (icon->isNull())
        return {};
    return *icon;
}
