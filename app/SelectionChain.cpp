/*
 * Remembers the chosen device, application and app group by identifier, and keeps the device,
 * application and download tables in step with them. The take methods turn a selected row into an
 * identifier and hand the object to the source of the next table. The selected methods look the
 * identifiers up in the current organizer on each call, so a choice outlasts a rescan but may
 * resolve to null. Device and application reloads and filter changes silence selection reports
 * through m_selectingQuietly, then drop choices the filter hides, and only then select the
 * remaining ones again.
 */
#include "SelectionChain.h"

#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWDataSourceDownloads.h"
#include "TWDataSourceFilter.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>

namespace {

// This is the row as the view numbers it, which differs from the model row while a filter hides
// rows; -1 means no table, no model or no selection.
int selectedRow(const QTableView* table)
{
    if (!table || !table->selectionModel())
        return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// The group of that identifier among the groups, otherwise the first; none without groups.
std::shared_ptr<const TWSimulatorAppGroup> chosenAppGroup(const TWSimulatorApplication::AppGroupList& groups,
                                                          const std::optional<QString>& identifier)
{
    // With groups a and b, a chosen b gives b, while a chosen c left over from another application
    // gives a.
    const auto chosen = std::find_if(groups.begin(), groups.end(), [&identifier](const std::shared_ptr<const TWSimulatorAppGroup>& group) {
        return group->identifier() == identifier;
    });
    if (chosen != groups.end())
        return *chosen;
    return groups.empty() ? nullptr : groups.front();
}

}

// The sources start out with null, so the tables have their models before an organizer is known.
// Devices and applications are shown through a filter, downloads directly.
SelectionChain::SelectionChain(QTableView* deviceTable, QTableView* applicationTable, QTableView* downloadTable)
    : m_deviceTable(deviceTable)
    , m_applicationTable(applicationTable)
    , m_downloadTable(downloadTable)
    , m_dataSourceDevices(TWDataSourceDevices::dataSourceForOrganizer(nullptr))
    , m_dataSourceApplications(TWDataSourceApplications::dataSourceForDevice(nullptr))
    , m_dataSourceDownload(TWDataSourceDownloads::dataSourceFor(nullptr))
    , m_deviceFilter(std::make_unique<TWDataSourceFilter>())
    , m_applicationFilter(std::make_unique<TWDataSourceFilter>())
{
    m_deviceFilter->setSourceModel(m_dataSourceDevices.get());
    m_applicationFilter->setSourceModel(m_dataSourceApplications.get());
    // setModel gives the view a new selection model, so connectSelection has to come after it;
    // setting another model later would leave the connection on the old one.
    if (m_applicationTable) {
        m_applicationTable->setModel(m_applicationFilter.get());
        connectSelection(m_applicationTable, [source = m_dataSourceApplications.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_deviceTable) {
        m_deviceTable->setModel(m_deviceFilter.get());
        connectSelection(m_deviceTable, [source = m_dataSourceDevices.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_downloadTable) {
        m_downloadTable->setModel(m_dataSourceDownload.get());
        connectSelection(m_downloadTable, [source = m_dataSourceDownload.get()] { source->tableViewSelectionDidChange(); });
    }
}

// The connections have no context object that would end them with this one. A table that lives
// longer would otherwise call a lambda whose this pointer and source are gone.
SelectionChain::~SelectionChain()
{
    for (const QMetaObject::Connection& connection : m_selectionConnections)
        QObject::disconnect(connection);
}

void SelectionChain::connectSelection(QTableView* table, std::function<void()> selectionDidChange)
{
    // The flag is read when the signal arrives, so a change made while it is set is not reported
    // later either.
    m_selectionConnections << QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged,
                                               [this, selectionDidChange = std::move(selectionDidChange)] {
                                                   if (!m_selectingQuietly)
                                                       selectionDidChange();
                                               });
}

// The chosen identifiers are left as they are and from now on resolve in the new organizer.
void SelectionChain::setOrganizer(std::shared_ptr<TWSimulatorOrganizer> organizer)
{
    m_organizer = std::move(organizer);
    m_dataSourceDevices->changeOrganizer(m_organizer);
}

std::shared_ptr<TWSimulatorDevice> SelectionChain::selectedDevice() const
{
    return m_organizer ? m_organizer->deviceForUID(m_selectedDeviceUID) : nullptr;
}

// The application is looked up together with the device UID, since the same identifier can be
// installed on several devices.
std::shared_ptr<TWSimulatorApplication> SelectionChain::selectedApplication() const
{
    return m_organizer ? m_organizer->applicationForIdentifier(m_selectedApplicationIdentifier, m_selectedDeviceUID)
                       : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> SelectionChain::selectedDataContainer() const
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    return application ? application->dataContainer() : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> SelectionChain::selectedDownloadDataContainer() const
{
    const int row = selectedModelRow(m_downloadTable);
    // A selected row is not enough: without an application in the current inventory no package is
    // given out.
    if (row < 0 || !selectedApplication())
        return nullptr;
    return m_dataSourceDownload->packageAtRow(row);
}

std::shared_ptr<const TWSimulatorAppGroup> SelectionChain::selectedAppGroup() const
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    return application ? chosenAppGroup(application->appGroups(), m_selectedAppGroupIdentifier) : nullptr;
}

// The identifier is stored unchecked; selectedAppGroup compares it with the application's groups
// on each call and falls back to the first.
void SelectionChain::chooseAppGroup(const QString& identifier)
{
    m_selectedAppGroupIdentifier = identifier;
}

// The row becomes a device only through the list the table was drawn from: a
// rescan may have moved every device to another row of the organizer's list.
bool SelectionChain::takeDeviceSelection()
{
    const std::shared_ptr<TWSimulatorDevice> device = m_dataSourceDevices->deviceAtRow(selectedModelRow(m_deviceTable));
    if (!device)
        return false;
    // The UID is stored before the comparison, so it is taken even when the method returns false
    // for a device already shown. True means that the application table was given another device.
    m_selectedDeviceUID = device->deviceUID();
    if (m_dataSourceApplications->isSameDevice(device))
        return false;
    m_dataSourceApplications->changeDevice(device);
    return true;
}

// Likewise the application comes from the device object the table shows; only
// its identifier is kept, and the details resolve it in the current inventory.
void SelectionChain::takeApplicationSelection()
{
    const int row = selectedModelRow(m_applicationTable);
    // Without a selected row the earlier application choice stays; it is not cleared here.
    if (row < 0)
        return;
    const std::shared_ptr<TWSimulatorApplication> shown = m_dataSourceApplications->applicationAtRow(row);
    if (shown)
        m_selectedApplicationIdentifier = shown->appIdentifier();
    else
        m_selectedApplicationIdentifier.reset();
    // The lookup can give null although a row is selected, when the latest scan no longer has the
    // application; the download table is then given none.
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    // The packages are looked up before the application is handed to the download source, which
    // would otherwise receive it without them.
    if (application)
        application->findDownloadContainers();
    m_dataSourceDownload->changeApplication(application);
}

// Rows that move, come or go under a selection are no choice of the user's: the
// view's own moves of its selection (to a neighbour of a removed row) pass
// quietly, and the chosen rows are selected again, or nothing when they are gone.
void SelectionChain::reloadDevices()
{
    {
        // The inner block ends the quiet stretch right after the reload. The reports in
        // dropChoicesTheFilterHides are direct calls that the flag does not hold back.
        const QScopedValueRollback quiet(m_selectingQuietly, true);
        m_dataSourceDevices->reloadData();
    }
    dropChoicesTheFilterHides();
    reselectFilteredRows();
}

void SelectionChain::reloadApplications()
{
    // The table shows the device as the latest scan found it, not the copy it was first given.
    if (const std::shared_ptr<TWSimulatorDevice>& shown = m_dataSourceApplications->device(); shown && m_organizer) {
        const QScopedValueRollback quiet(m_selectingQuietly, true);
        // The device is found again by UID, as the scan may have replaced its object. Without a
        // shown device or an organizer this is skipped, but the choices are still checked against
        // the filter.
        m_dataSourceApplications->followRescan(m_organizer->deviceForUID(shown->deviceUID()));
    }
    dropChoicesTheFilterHides();
    reselectFilteredRows();
}

void SelectionChain::reloadDownloads()
{
    // The row is noted before the reload, which can clear the selection. With row 3 selected, a
    // list of four packages gets row 3 selected again; with three left, 3 is out of range and the
    // source is told that the selection changed.
    const int row = selectedRow(m_downloadTable);
    m_dataSourceDownload->reloadData();
    if (!m_downloadTable || row < 0)
        return;
    // Like a reload of the platform's tables: the selected row stays while it exists.
    if (row < m_dataSourceDownload->rowCount())
        selectRowQuietly(m_downloadTable, row);
    else
        m_dataSourceDownload->tableViewSelectionDidChange();
}

void SelectionChain::followRescannedDownloads()
{
    // Without a list of packages there is nothing to bring up to date, and the search is spared.
    if (!m_dataSourceDownload->downloadContainers())
        return;
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    if (application)
        application->findDownloadContainers();
    m_dataSourceDownload->changeApplication(application);
    const QScopedValueRollback quiet(m_selectingQuietly, true);
    m_dataSourceDownload->followRescan();
}

QString SelectionChain::filterText() const
{
    // Both filters are given the same text, so the device filter speaks for both.
    return m_deviceFilter->filterText();
}

bool SelectionChain::setFilterText(const QString& text)
{
    // An unchanged text returns false and leaves the rows and selections untouched.
    if (text == m_deviceFilter->filterText())
        return false;
    {
        // Both filters change before any choice is judged, because dropChoicesTheFilterHides asks
        // each of them.
        const QScopedValueRollback quiet(m_selectingQuietly, true);
        m_deviceFilter->setFilterText(text);
        m_applicationFilter->setFilterText(text);
    }
    dropChoicesTheFilterHides();
    reselectFilteredRows();
    return true;
}

QString SelectionChain::filterCountText() const
{
    // Each pair is the rows shown and the rows in the model, as in "2 of 5 devices · 3 of 10
    // applications"; the applications are those of the device shown.
    if (!m_deviceFilter->isFiltering())
        return {};
    return tr("%1 of %2 devices · %3 of %4 applications")
        .arg(m_deviceFilter->rowCount())
        .arg(m_dataSourceDevices->rowCount())
        .arg(m_applicationFilter->rowCount())
        .arg(m_dataSourceApplications->rowCount());
}

int SelectionChain::modelRowOfChosenDevice() const
{
    return m_selectedDeviceUID ? m_dataSourceDevices->rowForDeviceUID(*m_selectedDeviceUID) : -1;
}

int SelectionChain::modelRowOfChosenApplication() const
{
    return m_selectedApplicationIdentifier
               ? m_dataSourceApplications->rowForApplicationIdentifier(*m_selectedApplicationIdentifier)
               : -1;
}

// A row the filter hides is never the target of an action: its choice goes,
// and with a device the applications and packages it showed. A choice the
// inventory lacks for now stays, resolving to nothing until it is back.
void SelectionChain::dropChoicesTheFilterHides()
{
    const int deviceRow = modelRowOfChosenDevice();
    // A device at model row 4 with no row in the filter is hidden and loses its choice; a device
    // row of -1 means the model lacks it, and the choice is kept.
    if (deviceRow >= 0 && m_deviceFilter->rowForSourceRow(deviceRow) < 0) {
        m_selectedDeviceUID.reset();
        m_selectedApplicationIdentifier.reset();
        m_dataSourceApplications->changeDevice(nullptr);
        m_dataSourceDownload->changeApplication(nullptr);
        // The choices and the dependent tables are cleared first, so whoever reacts to this report
        // finds no device selected. The call is needed because the later reselection is quiet.
        m_dataSourceDevices->tableViewSelectionDidChange();
    }
    // This is worked out after the device step: if that dropped the device, the application
    // identifier is gone too, the row is -1, and no second report follows.
    const int applicationRow = modelRowOfChosenApplication();
    if (applicationRow >= 0 && m_applicationFilter->rowForSourceRow(applicationRow) < 0) {
        m_selectedApplicationIdentifier.reset();
        m_dataSourceDownload->changeApplication(nullptr);
        m_dataSourceApplications->tableViewSelectionDidChange();
    }
}

// A choice without a visible row clears its table's selection.
void SelectionChain::reselectFilteredRows()
{
    if (m_deviceTable)
        selectRowQuietly(m_deviceTable, m_deviceFilter->rowForSourceRow(modelRowOfChosenDevice()));
    if (m_applicationTable)
        selectRowQuietly(m_applicationTable, m_applicationFilter->rowForSourceRow(modelRowOfChosenApplication()));
}

const TWDataSourceTable* SelectionChain::dataSourceOf(const QTableView* table) const
{
    // Without this check a null argument would equal a table that was never given, and its source
    // would be returned.
    if (!table)
        return nullptr;
    if (table == m_deviceTable)
        return m_dataSourceDevices.get();
    if (table == m_applicationTable)
        return m_dataSourceApplications.get();
    if (table == m_downloadTable)
        return m_dataSourceDownload.get();
    return nullptr;
}

int SelectionChain::modelRow(const QTableView* table, int row)
{
    if (!table || !table->model() || row < 0)
        return -1;
    // If the filter shows model rows 2 and 5, view row 1 gives 5. The download table has no
    // filter, so its row is only checked against the row count.
    if (const auto* filter = qobject_cast<const TWDataSourceFilter*>(table->model()))
        return filter->sourceRow(filter->index(row, 0));
    return row < table->model()->rowCount() ? row : -1;
}

int SelectionChain::selectedModelRow(const QTableView* table)
{
    return modelRow(table, selectedRow(table));
}

void SelectionChain::selectRowQuietly(QTableView* table, int row)
{
    const QScopedValueRollback quiet(m_selectingQuietly, true);
    if (row < 0) {
        // This clears the current index along with the selection, so no row keeps the keyboard
        // focus.
        table->selectionModel()->clear();
        return;
    }
    const QModelIndex index = table->model()->index(row, 0);
    // Moving the current index together with the selection lets the arrow keys go on from this
    // row.
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
