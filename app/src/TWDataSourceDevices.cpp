#include "TWDataSourceDevices.h"

#include "TWDataSourceFilter.h"
#include "TWDeviceSet.h"
#include "TWNotifications.h"
#include "TWPropertyListValue.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include "Bundle.h"
#include "Formatter.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"

#include <QFont>
#include <QSize>
#include <QtConcurrent/QtConcurrentMap>

#include <utility>

namespace {

// An image resource of the application by its name.
QIcon imageNamed(const QString& name)
{
    const std::optional<QString> path = Bundle::mainBundle()->pathForResource(name, QStringLiteral("png"));
    return path ? QIcon(*path) : QIcon();
}

// The table usually holds the last reference to the list a rescan replaced,
// and freeing a whole inventory takes long enough to stall the window: the
// organizer's worker thread drops it instead.
void releaseOnWorker(QueuedCallThread* worker, std::shared_ptr<const TWSimulatorOrganizer::DeviceList> devices)
{
    if (worker)
        worker->perform([devices = std::move(devices)]() mutable { devices.reset(); });
}

QueuedCallThread* workerOf(const std::shared_ptr<TWSimulatorOrganizer>& organizer)
{
    return organizer ? organizer->worker() : nullptr;
}

}

std::unique_ptr<TWDataSourceDevices> TWDataSourceDevices::dataSourceForOrganizer(
    std::shared_ptr<TWSimulatorOrganizer> organizer)
{
    return std::make_unique<TWDataSourceDevices>(std::move(organizer));
}

QStringList TWDataSourceDevices::searchFields(const TWSimulatorDevice& device)
{
    return {device.deviceName().value_or(QString()), device.deviceUID(), device.deviceType(), device.deviceRunTime(),
            titleOfDeviceSet(device.deviceSetName()), device.stateName().value_or(QString())};
}

QString TWDataSourceDevices::titleOfDeviceSet(const QString& name)
{
    if (name == TWDeviceSet::kPreviews)
        return tr("Previews");
    if (name == TWDeviceSet::kTests)
        return tr("Tests");
    return tr("Devices");
}

TWDataSourceDevices::TWDataSourceDevices(std::shared_ptr<TWSimulatorOrganizer> organizer, QObject* parent)
    : TWDataSourceTable(parent)
    , m_organizer(std::move(organizer))
    , m_devices(m_organizer ? m_organizer->devices() : nullptr)
    , m_iphoneImage(imageNamed(QStringLiteral("iphone")))
    , m_ipadImage(imageNamed(QStringLiteral("ipad")))
    , m_watchImage(imageNamed(QStringLiteral("watch")))
    , m_tvImage(imageNamed(QStringLiteral("tv")))
    , m_visionImage(imageNamed(QStringLiteral("vision")))
{
}

void TWDataSourceDevices::changeOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer)
{
    beginResetModel();
    QueuedCallThread* const previousWorker = workerOf(m_organizer);
    m_organizer = std::move(organizer);
    releaseOnWorker(previousWorker, std::exchange(m_devices, m_organizer ? m_organizer->devices() : nullptr));
    m_searchKeys.clear();
    endResetModel();
}

void TWDataSourceDevices::reloadData()
{
    beginResetModel();
    releaseOnWorker(workerOf(m_organizer), std::exchange(m_devices, m_organizer ? m_organizer->devices() : nullptr));
    m_searchKeys.clear();
    endResetModel();
}

int TWDataSourceDevices::heightOfRow(int) const
{
    return 20;
}

int TWDataSourceDevices::rowForDeviceUID(const QString& deviceUID) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (deviceAtRow(row)->deviceUID() == deviceUID)
            return row;
    }
    return -1;
}

void TWDataSourceDevices::tableViewSelectionDidChange()
{
    NotificationCenter::defaultCenter()->postNotificationName(kNotifyDeviceChanged);
}

int TWDataSourceDevices::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !m_devices)
        return 0;
    return static_cast<int>(m_devices->size());
}

int TWDataSourceDevices::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWDataSourceDevices::data(const QModelIndex& index, int role) const
{
    const std::shared_ptr<TWSimulatorDevice> device = deviceAtRow(index.row());
    if (!device || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return textForColumn(index.column(), *device);
    case Qt::DecorationRole:
        return index.column() == NameColumn ? imageOfDevice(*device) : QVariant();
    case Qt::FontRole:
        if (index.column() == StateColumn && device->isBooted()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        // The whole text of a cell the column may cut; the name with the device's UDID.
        if (index.column() != NameColumn)
            return textForColumn(index.column(), *device);
        return device->deviceName() ? *device->deviceName() + u'\n' + device->deviceUID() : device->deviceUID();
    case TWDataSourceFilter::SearchKeyRole:
        return searchKeyAtRow(index.row());
    case Qt::SizeHintRole:
        return QSize(-1, heightOfRow(index.row()));
    default:
        return {};
    }
}

const QIcon& TWDataSourceDevices::imageOfDevice(const TWSimulatorDevice& device) const
{
    switch (device.runtime().platform()) {
    case TWRuntime::Platform::watchOS:
        return m_watchImage;
    case TWRuntime::Platform::tvOS:
        return m_tvImage;
    case TWRuntime::Platform::visionOS:
        return m_visionImage;
    default:
        return device.isIphone() ? m_iphoneImage : m_ipadImage;
    }
}

QVariant TWDataSourceDevices::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NameColumn:
        return tr("Device");
    case ApplicationsColumn:
        return tr("Applications");
    case RuntimeColumn:
        return tr("Runtime");
    case SetColumn:
        return tr("Set");
    case StateColumn:
        return tr("State");
    default:
        return {};
    }
}

std::shared_ptr<TWSimulatorDevice> TWDataSourceDevices::deviceAtRow(int row) const
{
    if (!m_devices || row < 0 || static_cast<std::size_t>(row) >= m_devices->size())
        return nullptr;
    return (*m_devices)[static_cast<std::size_t>(row)];
}

std::optional<QString> TWDataSourceDevices::folderAtRow(int row) const
{
    const std::shared_ptr<TWSimulatorDevice> device = deviceAtRow(row);
    if (!device || device->path().isEmpty())
        return std::nullopt;
    return device->path();
}

const QString& TWDataSourceDevices::searchKeyAtRow(int row) const
{
    if (m_searchKeys.size() != static_cast<std::size_t>(rowCount())) {
        // The first filtered row after a reload needs every row's key: a whole
        // inventory's names, read side by side on the thread pool so that the
        // window does not stall. The devices of a published list do not change.
        m_searchKeys = QtConcurrent::blockingMapped<std::vector<QString>>(*m_devices, [](const std::shared_ptr<TWSimulatorDevice>& device) {
            return searchKeyOfDevice(*device);
        });
    }
    return m_searchKeys[static_cast<std::size_t>(row)];
}

QString TWDataSourceDevices::searchKeyOfDevice(const TWSimulatorDevice& device)
{
    QString text = searchFields(device).join(u'\n');
    for (std::size_t index = 0; index < device.countOfApplications(); ++index) {
        const std::optional<QVariantMap>& info = device.applicationAtIndex(index)->info();
        if (!info)
            continue;
        for (const QString& field : {QStringLiteral("CFBundleDisplayName"), QStringLiteral("CFBundleName"),
                                     QStringLiteral("CFBundleIdentifier")}) {
            if (const std::optional<QString> value = TWPropertyListValue::stringForKey(*info, field)) {
                text += u'\n';
                text += *value;
            }
        }
    }
    return TWDataSourceFilter::normalized(text);
}

QString TWDataSourceDevices::textForColumn(int column, const TWSimulatorDevice& device) const
{
    switch (column) {
    case NameColumn:
        return device.deviceName().value_or(QString());
    case ApplicationsColumn: {
        const std::size_t count = device.countOfApplications();
        return count > 0 ? Formatter::format("%d applications", count) : QString();
    }
    case RuntimeColumn:
        return device.deviceRunTime();
    case SetColumn:
        return titleOfDeviceSet(device.deviceSetName());
    case StateColumn:
        return device.stateName().value_or(QString());
    default:
        return {};
    }
}
