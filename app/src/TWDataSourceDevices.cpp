/*
 * Serves the device list of an organizer to a table view, one row per device, with texts, platform
 * images and search keys. The organizer's published list is held in m_devices and its devices
 * again in m_rows; changeOrganizer resets both, and reloadData takes the organizer's current list
 * and changes only rows that differ. Replaced lists are handed to a worker thread to be freed.
 * Search keys are costly, so they are computed together on the first request and kept in their
 * rows.
 */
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
    // The pointer is moved into the call, so this thread keeps no reference of its own, and the
    // reset inside the call makes the release happen on the worker. Without a worker the list is
    // simply let go here on return.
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
    // Also used by the application table, both inside its own search keys and to see whether a
    // device changed in a rescan. A missing name or state becomes an empty text, so the list has
    // six entries in each case. The set appears by its displayed title, so a filter matches what
    // the column shows.
    return {device.deviceName().value_or(QString()), device.deviceUID(), device.deviceType(), device.deviceRunTime(),
            titleOfDeviceSet(device.deviceSetName()), device.stateName().value_or(QString())};
}

QString TWDataSourceDevices::titleOfDeviceSet(const QString& name)
{
    if (name == TWDeviceSet::kPreviews)
        return tr("Previews");
    if (name == TWDeviceSet::kTests)
        return tr("Tests");
    // Any name other than the two above gets this title.
    return tr("Devices");
}

// The list is read through m_organizer because the parameter has already been moved from. Without
// an organizer, or without a list from it, the table starts empty.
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
    if (m_devices)
        m_rows.assign(m_devices->begin(), m_devices->end());
}

void TWDataSourceDevices::changeOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer)
{
    beginResetModel();
    QueuedCallThread* const previousWorker = workerOf(m_organizer);
    m_organizer = std::move(organizer);
    // The rows hold references to the old devices too. They are dropped first, so that these
    // references do not outlast the list handed over for release on the worker.
    m_rows.clear();
    releaseOnWorker(previousWorker, std::exchange(m_devices, m_organizer ? m_organizer->devices() : nullptr));
    if (m_devices)
        m_rows.assign(m_devices->begin(), m_devices->end());
    endResetModel();
}

void TWDataSourceDevices::reloadData()
{
    // The old list is held until the rows have changed. Otherwise a row giving up its old device
    // could drop the last reference and free the device on this thread.
    std::shared_ptr<const std::vector<std::shared_ptr<TWSimulatorDevice>>> previous =
        std::exchange(m_devices, m_organizer ? m_organizer->devices() : nullptr);
    // Rows are matched by keyOf, and looksSame then decides whether a matched row has to be
    // announced as changed. A missing list counts as an empty one and removes all rows.
    changeRows(m_rows, m_devices ? *m_devices : std::vector<std::shared_ptr<TWSimulatorDevice>>(), &keyOf,
               [this](const TWSimulatorDevice& shown, const TWSimulatorDevice& rescanned) { return looksSame(shown, rescanned); });
    releaseOnWorker(workerOf(m_organizer), std::move(previous));
}

QString TWDataSourceDevices::keyOf(const TWSimulatorDevice& device)
{
    // The set's path is part of the key, so devices with the same UID in two sets remain two rows.
    return device.deviceSetPath() + u'\n' + device.deviceUID();
}

bool TWDataSourceDevices::looksSame(const TWSimulatorDevice& shown, const TWSimulatorDevice& rescanned) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        if (textForColumn(column, shown) != textForColumn(column, rescanned))
            return false;
    }
    // Covers what the column texts miss: the bold state, the image and the search key.
    // imageOfDevice returns a reference to one of the image members, so comparing addresses tells
    // whether the same image is shown. The search key also catches an application that was renamed
    // while the number of applications stayed the same.
    return shown.isBooted() == rescanned.isBooted() && &imageOfDevice(shown) == &imageOfDevice(rescanned)
           && searchKeyOfDevice(shown) == searchKeyOfDevice(rescanned);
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
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TWDataSourceDevices::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TWDataSourceDevices::data(const QModelIndex& index, int role) const
{
    // deviceAtRow checks the range, so an invalid index with row -1 ends in the empty result
    // below.
    const std::shared_ptr<TWSimulatorDevice> device = deviceAtRow(index.row());
    if (!device || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return textForColumn(index.column(), *device);
    case Qt::DecorationRole:
        return index.column() == NameColumn ? imageOfDevice(*device) : QVariant();
    case Qt::FontRole:
        // Only the state cell of a booted device is bold; other cells give no font and keep the
        // view's own.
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
    // The platform decides first, and isIphone is asked only for platforms not listed. What is
    // then not an iPhone gets the iPad image. The result has to stay a reference to a member,
    // since looksSame compares addresses.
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
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)].object;
}

std::optional<QString> TWDataSourceDevices::folderAtRow(int row) const
{
    const std::shared_ptr<TWSimulatorDevice> device = deviceAtRow(row);
    // A device with an empty path has no folder to offer, just like a row out of range.
    if (!device || device->path().isEmpty())
        return std::nullopt;
    return device->path();
}

const QString& TWDataSourceDevices::searchKeyAtRow(int row) const
{
    // The row is not checked here: the caller has to pass a valid one, as data does after
    // deviceAtRow found a device.
    const Row& shown = m_rows[static_cast<std::size_t>(row)];
    if (!shown.searchKey) {
        // The first filtered row of a new list needs every row's key: a whole
        // inventory's names, read side by side on the thread pool so that the
        // window does not stall. The devices of a published list do not change.
        std::vector<const Row*> missing;
        // Only rows without a key are collected: if 3 of 200 rows lack one after a rescan, 3 are
        // computed. The pointers into m_rows stay good because the vector does not change before
        // the call below returns.
        for (const Row& each : m_rows) {
            if (!each.searchKey)
                missing.push_back(&each);
        }
        // Each call writes the key of its own row and no other, so the threads need no lock.
        // blockingMap returns when all are done, and the requested row was among them, so its key
        // is set below.
        QtConcurrent::blockingMap(missing, [](const Row* each) { each->searchKey = searchKeyOfDevice(*each->object); });
    }
    // The reference points into the row, so it must not be kept across a change of the rows.
    return *shown.searchKey;
}

QString TWDataSourceDevices::searchKeyOfDevice(const TWSimulatorDevice& device)
{
    // Line breaks keep the fields apart in the one text that is searched.
    QString text = searchFields(device).join(u'\n');
    for (std::size_t index = 0; index < device.countOfApplications(); ++index) {
        const std::optional<QVariantMap>& info = device.applicationAtIndex(index)->info();
        // An application without an info dictionary adds nothing, but its device can still be
        // found by the other fields.
        if (!info)
            continue;
        for (const QString& field : {QStringLiteral("CFBundleDisplayName"), QStringLiteral("CFBundleName"),
                                     QStringLiteral("CFBundleIdentifier")}) {
            // Each name that is present gets a line of its own: an application with a display name
            // and an identifier but no CFBundleName adds two lines.
            if (const std::optional<QString> value = TWPropertyListValue::stringForKey(*info, field)) {
                text += u'\n';
                text += *value;
            }
        }
    }
    // Normalized once over the whole text, so the device's fields and the application names are
    // treated alike.
    return TWDataSourceFilter::normalized(text);
}

QString TWDataSourceDevices::textForColumn(int column, const TWSimulatorDevice& device) const
{
    switch (column) {
    case NameColumn:
        return device.deviceName().value_or(QString());
    case ApplicationsColumn: {
        const std::size_t count = device.countOfApplications();
        // A device without applications shows an empty cell instead of a zero.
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
