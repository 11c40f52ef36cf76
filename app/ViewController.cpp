/*
 * Drives the main window: it turns notifications, button clicks and the filter field into changes
 * of the SelectionChain, then brings tables, details, placeholders and status into line with it.
 * viewDidLoad builds the helpers and must run before the window is shown, as the first show leads
 * to the refresh that uses them. Handlers change the choice and pass the redrawing through queue
 * to the main thread. syncData reads the choice anew, so the details hold no choice of their own.
 */
#include "ViewController.h"

#include "AppPreferencesViewController.h"
#include "DatabaseWindow.h"
#include "DataActions.h"
#include "DetailPresenter.h"
#include "FolderActions.h"
#include "HelpViewController.h"
#include "LayoutMemory.h"
#include "QuickFolderMenu.h"
#include "RowActions.h"
#include "SelectionChain.h"
#include "StatusPresenter.h"
#include "TablePlaceholder.h"

#include "TWAppContext.h"
#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWDataSourceDownloads.h"
#include "TWInventoryCounts.h"
#include "TWNotifications.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include "FileManager.h"
#include "FileNameCodec.h"
#include "MainThread.h"
#include "NotificationCenter.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QScrollBar>
#include <QTableView>

namespace {

// Column widths of a table: the stretching column takes the room the others leave, and the
// table is never so narrow that it gets less than its minimum.
void layOutColumns(QTableView* table, int stretchingColumn, int stretchingMinimum, const QList<std::pair<int, int>>& widths)
{
    QHeaderView* header = table->horizontalHeader();
    // Otherwise the last column would stretch as well and share the room meant for the stretching
    // column.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(stretchingColumn, QHeaderView::Stretch);
    int fixed = 0;
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
        fixed += width;
    }
    // Both frame edges and the vertical scroll bar are counted in, so the stretching column keeps
    // its minimum when the scroll bar appears.
    const int chrome = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    table->setMinimumWidth(fixed + stretchingMinimum + chrome);
}

// Minimum and default get the same height and the mode is fixed, so a row's height follows neither
// its content nor a drag.
void fixRowHeight(QTableView* table, int height)
{
    QHeaderView* header = table->verticalHeader();
    header->setMinimumSectionSize(height);
    header->setDefaultSectionSize(height);
    header->setSectionResizeMode(QHeaderView::Fixed);
}

// A sender without an "identifier" property gives an empty string, for which
// directoryPathForIdenfier finds no folder, so its click does nothing.
QString identifierOfSender(const QObject* sender)
{
    return sender ? sender->property("identifier").toString() : QString();
}

}

ViewController::ViewController(QWidget* parent)
    : QWidget(parent)
{
}

// The three windows are created without a parent, so no parent deletes them. They delete
// themselves when closed, which leaves the guarded pointer null, and deleting null does nothing.
// The observers capture this controller and have to go with it.
ViewController::~ViewController()
{
    delete m_helpWindow.data();
    delete m_databaseWindow.data();
    delete m_appPreferencesWindow.data();
    NotificationCenter::defaultCenter()->disconnect(this);
}

// Keeps the address alone: the context stays owned by the caller and must live as long as the
// controller uses it. Without a context, refreshInventory and showScanResult return at once.
void ViewController::setContext(TWAppContext& context)
{
    m_context = &context;
}

void ViewController::viewDidLoad()
{
    // A single shot with no delay fires once when control is back in the event loop. Starting it
    // again before that restarts it, so several inventory changes in a row lead to one count.
    m_scanResultTimer.setSingleShot(true);
    m_scanResultTimer.setInterval(0);
    connect(&m_scanResultTimer, &QTimer::timeout, this, &ViewController::showScanResult);
    m_outlets = WindowOutlets::find(this);
    m_status = std::make_unique<StatusPresenter>(m_outlets.statusBar);
    // The Preferences action belongs to the window around this widget. When the controller is
    // itself the window there is no frame to search, and the status bar goes without the button.
    if (QWidget* frame = window(); frame != this)
        m_status->setPreferencesAction(frame->findChild<QAction*>(QStringLiteral("actionPreferences")));
    m_folderActions = std::make_unique<FolderActions>(*m_status);
    observeNotifications();

    m_selection = std::make_unique<SelectionChain>(m_outlets.simTableView, m_outlets.appTableView, m_outlets.downloadTableView);
    m_details = std::make_unique<DetailPresenter>(m_outlets);
    // The row and data actions are handed the selection, folder actions and status by
    // dereferencing their pointers, so those objects have to be built first.
    m_rowActions = std::make_unique<RowActions>(*m_selection, *m_folderActions, [this] { applicationRefresh(); });
    m_rowActions->setInspectDatabase(
        [this](const QString& directory, const QString& title) { inspectDatabaseIn(directory, title); });
    m_rowActions->setPreferencesViewer([this](const std::shared_ptr<TWSimulatorApplication>& application) {
        showPreferencesOf(application);
    });
    m_dataActions = std::make_unique<DataActions>(*m_selection, *m_status, window());
    m_rowActions->setDataActions(m_dataActions.get());
    configureTables();
    configurePlaceholders();
    configureFilter();
    configureAppGroups();
    configureQuickFolders();
    connectButtons();
    nameSplitterHandles();
    if (m_outlets.simTableView) {
        // Restoring comes after configureTables, whose default widths would otherwise be set over
        // a restored arrangement. The result decides whether giveTheDetailsTheirHeight still has
        // to divide the window.
        m_layoutMemory = std::make_unique<LayoutMemory>(
            this, QStringList{QStringLiteral("mainSplitter"), QStringLiteral("tableSplitter")},
            QStringList{QStringLiteral("simTableView"), QStringLiteral("appTableView"), QStringLiteral("downloadTableView")});
        m_layoutArranged = m_layoutMemory->restore();
    }

    for (QAbstractButton* button : {m_outlets.deviceTerminalButton, m_outlets.appTerminalButton, m_outlets.dataTerminalButton,
                                    m_outlets.downloadTerminalButton, m_outlets.groupTerminalButton}) {
        if (button)
            button->setHidden(false);
    }
    // Fills the details and placeholders once for the state before any scan or selection.
    queue(&ViewController::syncData);
}

// The selection and inventory handlers ignore what the notification carries and read the state
// back from the chain or the context. kExecuteAction is the exception: its payload is the
// identifier that names both folder and action.
void ViewController::observeNotifications()
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, kNotifyOrganizerListChanged, [this](const QVariant&) { organizerChanged(); });
    center->addObserver(this, kNotifyWatchCoverageChanged, [this](const QVariant&) {
        // The context is asked here and not the chain, so coverage is shown even before
        // organizerChanged has given the chain its organizer.
        if (const std::shared_ptr<TWSimulatorOrganizer> shown = m_context ? m_context->organizer() : nullptr)
            m_status->showWatchCoverage(shown->watchedDirectoryCount(), shown->neededDirectoryCount());
    });
    center->addObserver(this, kNotifyDeviceChanged, [this](const QVariant&) { deviceChanged(); });
    center->addObserver(this, kNotifyApplicationChanged, [this](const QVariant&) { applicationChanged(); });
    center->addObserver(this, NotifyDownloadChanged, [this](const QVariant&) { downloadChanged(); });
    center->addObserver(this, kExecuteAction, [this](const QVariant& identifier) { executeAction(identifier); });
}

void ViewController::connectButtons()
{
    using Action = void (ViewController::*)(const QObject*);
    // The Action type picks the overloads that take a sender. One handler serves several buttons:
    // the button is passed along, and its "identifier" property says which folder is meant.
    const QList<std::pair<QAbstractButton*, Action>> actions = {
        {m_outlets.deviceFinderButton, &ViewController::openInFinder},
        {m_outlets.deviceTerminalButton, &ViewController::openInTerminal},
        {m_outlets.deviceClipboardButton, &ViewController::copyToClipboard},
        {m_outlets.appFinderButton, &ViewController::openInFinder},
        {m_outlets.appTerminalButton, &ViewController::openInTerminal},
        {m_outlets.appClipboardButton, &ViewController::copyToClipboard},
        {m_outlets.dataFinderButton, &ViewController::openInFinder},
        {m_outlets.dataTerminalButton, &ViewController::openInTerminal},
        {m_outlets.dataClipboardButton, &ViewController::copyToClipboard},
        {m_outlets.downloadFinderButton, &ViewController::openInFinder},
        {m_outlets.downloadTerminalButton, &ViewController::openInTerminal},
        {m_outlets.downloadClipboardButton, &ViewController::copyToClipboard},
        {m_outlets.groupFinderButton, &ViewController::openInFinder},
        {m_outlets.groupTerminalButton, &ViewController::openInTerminal},
        {m_outlets.groupClipboardButton, &ViewController::copyToClipboard},
    };
    for (const auto& [button, action] : actions) {
        // The pair is copied into the lambda because the bindings refer to the local list, which
        // is gone by the time of a click.
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, button = button, action = action] { (this->*action)(button); });
    }
}

// Needs the selection chain, since the row heights come from its models. The device table's fixed
// columns take 100 + 90 + 70 + 80 = 340, so with 120 for the name it is never narrower than 460
// plus frame and scroll bar.
void ViewController::configureTables()
{
    if (QTableView* table = m_outlets.simTableView) {
        fixRowHeight(table, dataSourceDevices()->heightOfRow(0));
        layOutColumns(table, TWDataSourceDevices::NameColumn, 120,
                      {{TWDataSourceDevices::ApplicationsColumn, 100}, {TWDataSourceDevices::RuntimeColumn, 90},
                       {TWDataSourceDevices::SetColumn, 70}, {TWDataSourceDevices::StateColumn, 80}});
    }
    if (QTableView* table = m_outlets.appTableView) {
        fixRowHeight(table, dataSourceApplications()->heightOfRow(0));
        layOutColumns(table, TWDataSourceApplications::NameColumn, 120, {{TWDataSourceApplications::FilesColumn, 120}});
    }
    if (QTableView* table = m_outlets.downloadTableView) {
        layOutColumns(table, TWDataSourceDownloads::NameColumn, 120,
                      {{TWDataSourceDownloads::DateColumn, 180}, {TWDataSourceDownloads::InfoColumn, 130},
                       {TWDataSourceDownloads::VersionColumn, 60}});
    }
    for (QTableView* table : {m_outlets.simTableView, m_outlets.appTableView, m_outlets.downloadTableView}) {
        if (table)
            m_rowActions->attach(table);
    }
}

// The lambdas run at each placeholder update and not here, so they read the filter, device and
// application of that moment. A table that is absent gets no placeholder.
void ViewController::configurePlaceholders()
{
    const auto matching = [this](const QString& text) { return text.arg(QStringLiteral("“") + filterText() + QStringLiteral("”")); };
    if (QTableView* table = m_outlets.simTableView) {
        m_placeholders.push_back(std::make_unique<TablePlaceholder>(table, [this, matching] {
            // The filter is named first: while it is set, an empty table does not mean that the
            // directory holds no devices.
            if (!filterText().isEmpty())
                return matching(tr("No device matches %1"));
            const std::shared_ptr<TWSimulatorOrganizer> shown = organizer();
            // No device list is told apart from an empty one: without a list the table stays
            // blank, and an empty list is reported as no devices in the directory.
            if (!shown || !shown->devices())
                return QString();
            return tr("No devices in %1").arg(FileNameCodec::displayText(shown->locations().devicesDirectory()));
        }));
    }
    if (QTableView* table = m_outlets.appTableView) {
        m_placeholders.push_back(std::make_unique<TablePlaceholder>(table, [this, matching] {
            const std::shared_ptr<TWSimulatorDevice>& device = dataSourceApplications()->device();
            if (!device)
                return tr("Select a device");
            // The text is asked for while the table shows no rows, but this count is that of the
            // model behind the filter. With 2 applications there and none shown, the filter hides
            // them both; with 0 there, the device has none.
            if (dataSourceApplications()->rowCount() > 0)
                return matching(tr("No application matches %1"));
            return tr("No applications on %1").arg(device->deviceName().value_or(device->deviceUID()));
        }));
    }
    if (QTableView* table = m_outlets.downloadTableView) {
        m_placeholders.push_back(std::make_unique<TablePlaceholder>(table, [this] {
            const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
            if (!application)
                return tr("Select an application");
            return tr("No downloaded app data for %1").arg(application->displayName().value_or(application->appIdentifier()));
        }));
    }
}

void ViewController::configureFilter()
{
    if (!m_outlets.filterField)
        return;
    m_outlets.filterField->setClearButtonEnabled(true);
    // Qt's clear button is an action of the field; its text is the name assistive technology reads.
    if (auto* clear = m_outlets.filterField->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        clear->setText(tr("Clear the filter"));
        clear->setToolTip(tr("Clear the filter"));
    }
    // Lets eventFilter see Escape before the field does.
    m_outlets.filterField->installEventFilter(this);
    connect(m_outlets.filterField, &QLineEdit::textChanged, this, &ViewController::setFilterText);
}

void ViewController::configureAppGroups()
{
    QComboBox* choice = m_outlets.appGroups;
    if (!choice)
        return;
    // Filling the choice in syncData blocks its signals, so only a choice of the user (or a test) is stored.
    connect(choice, &QComboBox::currentIndexChanged, this, [this, choice](int index) {
        // An index of -1, when nothing is chosen, has no data and gives an empty identifier; it is
        // ignored, so the group chosen last stays stored.
        const QString identifier = choice->itemData(index).toString();
        if (identifier.isEmpty())
            return;
        m_selection->chooseAppGroup(identifier);
        queue(&ViewController::syncData);
    });
}

void ViewController::configureQuickFolders()
{
    // The menu sits in the menu bar of the surrounding window, so it is looked up there. It is
    // filled just before it opens and thus shows the folders of the application chosen at that
    // time.
    QWidget* frame = window();
    QMenu* menu = frame != this ? frame->findChild<QMenu*>(QStringLiteral("menuQuickFolders")) : nullptr;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillQuickFolders(*menu); });
}

void ViewController::fillQuickFolders(QMenu& menu)
{
    // QMenu::clear removes the actions but not submenus that are children of the menu, which would
    // pile up with each opening. They are deleted first.
    qDeleteAll(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    menu.clear();
    const std::shared_ptr<TWSimulatorDataContainer> container = selectedDataContainer();
    if (!container) {
        // A disabled entry tells why there is nothing to open, where an empty menu would show
        // nothing.
        menu.addAction(tr("No Data Container"))->setEnabled(false);
        return;
    }
    QuickFolderMenu::addFolders(menu, container->containerDirectory(), *m_folderActions, [this] { applicationRefresh(); });
}

void ViewController::nameSplitterHandles()
{
    const QList<std::pair<QString, QString>> handles = {
        {QStringLiteral("tableSplitter"), tr("Divider between the device and application tables")},
        {QStringLiteral("mainSplitter"), tr("Divider between the tables and the details")},
    };
    for (const auto& [name, accessibleName] : handles) {
        const QSplitter* splitter = findChild<QSplitter*>(name);
        if (!splitter)
            continue;
        // Counting starts at 1 because QSplitter keeps handle 0 hidden. A splitter with two
        // widgets has the one visible handle 1.
        for (int index = 1; index < splitter->count(); ++index)
            splitter->handle(index)->setAccessibleName(accessibleName);
    }
}

// This and the following accessors that return a pointer answer null before viewDidLoad has made
// the chain.
std::shared_ptr<TWSimulatorOrganizer> ViewController::organizer() const
{
    return m_selection ? m_selection->organizer() : nullptr;
}

TWDataSourceDevices* ViewController::dataSourceDevices() const
{
    return m_selection ? m_selection->dataSourceDevices() : nullptr;
}

TWDataSourceApplications* ViewController::dataSourceApplications() const
{
    return m_selection ? m_selection->dataSourceApplications() : nullptr;
}

TWDataSourceDownloads* ViewController::dataSourceDownload() const
{
    return m_selection ? m_selection->dataSourceDownload() : nullptr;
}

// Returns a reference into the chain, so unlike the pointer accessors it has no answer for a
// missing chain: viewDidLoad must have run. The same holds for selectedApplicationIdentifier.
const std::optional<QString>& ViewController::selectedDeviceUID() const
{
    return m_selection->selectedDeviceUID();
}

const std::optional<QString>& ViewController::selectedApplicationIdentifier() const
{
    return m_selection->selectedApplicationIdentifier();
}

std::shared_ptr<TWSimulatorDevice> ViewController::selectedDevice() const
{
    return m_selection ? m_selection->selectedDevice() : nullptr;
}

std::shared_ptr<TWSimulatorApplication> ViewController::selectedApplication() const
{
    return m_selection ? m_selection->selectedApplication() : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> ViewController::selectedDataContainer() const
{
    return m_selection ? m_selection->selectedDataContainer() : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> ViewController::selectedDownloadDataContainer() const
{
    return m_selection ? m_selection->selectedDownloadDataContainer() : nullptr;
}

std::shared_ptr<const TWSimulatorAppGroup> ViewController::selectedAppGroup() const
{
    return m_selection ? m_selection->selectedAppGroup() : nullptr;
}

// The first announcement gives the chain its organizer; later ones keep it and bring the tables to
// the new inventory. Devices are queued before applications because the application table depends
// on the chosen device, which reloadDevices may drop when the filter hides it. syncData is queued
// after both, to read the choice they leave.
void ViewController::organizerChanged()
{
    if (!m_selection->organizer() && m_context)
        m_selection->setOrganizer(m_context->organizer());
    queue(&ViewController::reloadDeviceTable);
    queue(&ViewController::reloadApplicationTable);
    m_selection->followRescannedDownloads();
    queue(&ViewController::syncData);
    // Counting a whole inventory takes milliseconds: in a pass of its own, after the tables are drawn.
    m_scanResultTimer.start();
}

void ViewController::deviceChanged()
{
    // False means that the application table already shows this device, so a repeated announcement
    // leaves that table as it is.
    if (!m_selection->takeDeviceSelection())
        return;
    queue(&ViewController::reloadApplicationTable);
    applicationRefresh();
}

// The chain stores the application before the refresh is queued, so syncData and the package
// reload find the new choice.
void ViewController::applicationChanged()
{
    m_selection->takeApplicationSelection();
    applicationRefresh();
}

// The chain stores no identifier for a package; its row in the table is the choice. Nothing has to
// be taken over, and the details alone follow.
void ViewController::downloadChanged()
{
    queue(&ViewController::syncData);
}

// Draws the details and packages anew from the inventory at hand; it does not scan the disk. The
// folder actions, the data container menu and the filter end here as well.
void ViewController::applicationRefresh()
{
    queue(&ViewController::syncData);
    queue(&ViewController::reloadDownloadTable);
}

// The application is resolved once and used for its own details, its groups and its data
// container, so all three describe the same object even if the inventory is replaced between two
// calls. synced is emitted last, when details and placeholders are up to date.
void ViewController::syncData()
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    m_details->showDevice(selectedDevice());
    m_details->showApplication(application);
    m_details->showAppGroups(application, selectedAppGroup());
    m_details->showPackage(selectedDownloadDataContainer());
    m_details->showDataContainer(application ? application->dataContainer() : nullptr);
    // Placeholder texts depend on the choice too: choosing a device without applications changes
    // "Select a device" to "No applications on …" although no row came or went.
    for (const std::unique_ptr<TablePlaceholder>& placeholder : m_placeholders)
        placeholder->update();
    emit synced();
}

void ViewController::getAuthorization()
{
    if (m_context && m_context->deviceAccess().requiresAccessAuthorization() && m_context->deviceAccess().asksForGrants()) {
        const std::optional<QString> directory = m_context->deviceAccess().askForDirectory();
        // A refusal is remembered so that showScanResult can name it as the reason, where the disk
        // alone would tell of a missing or unreadable directory.
        m_authorizationRefused = !directory;
        TWDeviceAccess::storeGrant(directory);
    }
    // The refresh runs whether or not a directory was granted.
    refreshInventory();
}

void ViewController::refreshInventory()
{
    const std::shared_ptr<TWSimulatorOrganizer> organizer = m_context ? m_context->organizer() : nullptr;
    if (!organizer)
        return;
    // The clock starts before the scan, so the time shown covers all of refreshAll.
    m_status->refreshStarted();
    organizer->refreshAll();
}

void ViewController::showScanResult()
{
    if (!m_context)
        return;
    const QString directory = m_context->locations().devicesDirectory();
    // The disk is asked and not the inventory, since an empty inventory does not tell an
    // unreadable directory from one without devices.
    if (!FileManager::isReadableDirectory(directory)) {
        // The reasons are tried from the most telling down: a refusal first, then a directory that
        // does not exist, and what is left exists but cannot be read.
        m_status->showUnreadableDirectory(directory, m_authorizationRefused        ? StatusPresenter::Unreadable::NotGranted
                                                     : !FileManager::fileExists(directory) ? StatusPresenter::Unreadable::Missing
                                                                                       : StatusPresenter::Unreadable::NotReadable);
        return;
    }
    const std::shared_ptr<TWSimulatorOrganizer>& organizer = m_selection->organizer();
    // Without an organizer or a device list the counts are taken of an empty list, so a result is
    // shown in this case too.
    const std::shared_ptr<const TWSimulatorOrganizer::DeviceList> devices = organizer ? organizer->devices() : nullptr;
    m_status->showScanResult(TWInventoryCounts::of(devices ? *devices : TWSimulatorOrganizer::DeviceList()));
}

QString ViewController::statusText() const
{
    return m_status ? m_status->statusText() : QString();
}

QString ViewController::filterText() const
{
    return m_selection ? m_selection->filterText() : QString();
}

void ViewController::setFilterText(const QString& text)
{
    // A filter set from code goes into the field first. For "abc" the field's textChanged calls
    // this method again, and that inner call finds the field equal, filters and refreshes. Back in
    // the outer call the chain reports no change, so the work is not done twice.
    if (m_outlets.filterField && m_outlets.filterField->text() != text)
        m_outlets.filterField->setText(text);
    if (!m_selection || !m_selection->setFilterText(text))
        return;
    updateFilterCount();
    // The choice may have gone with a hidden row: the details and actions follow the tables.
    applicationRefresh();
}

void ViewController::focusFilter(QObject*)
{
    if (!m_outlets.filterField)
        return;
    m_outlets.filterField->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces the filter at once.
    m_outlets.filterField->selectAll();
}

void ViewController::saveData(QObject*)
{
    m_dataActions->saveData(m_selection->selectedApplication());
}

void ViewController::loadData(QObject*)
{
    m_dataActions->loadData(m_selection->selectedApplication());
}

void ViewController::resetData(QObject*)
{
    m_dataActions->resetData(m_selection->selectedApplication());
}

QString ViewController::filterCountText() const
{
    return m_selection ? m_selection->filterCountText() : QString();
}

// Without a narrowing filter the text is empty, which clears the label.
void ViewController::updateFilterCount()
{
    if (m_outlets.filterCount)
        m_outlets.filterCount->setText(filterCountText());
}

// The beginning of the identifier chooses the folder, and its end is left to executeAction. None
// of the five words begins with another, so the order of the tests does not matter. An unknown
// beginning, nothing chosen and an empty path all give no value, and the callers then do nothing.
std::optional<QString> ViewController::directoryPathForIdenfier(const QString& identifier) const
{
    QString path;
    if (identifier.startsWith(u"data")) {
        const std::shared_ptr<TWSimulatorDataContainer> container = selectedDataContainer();
        path = container ? container->containerDirectory() : QString();
    } else if (identifier.startsWith(u"device")) {
        const std::shared_ptr<TWSimulatorDevice> device = selectedDevice();
        path = device ? device->path() : QString();
    } else if (identifier.startsWith(u"application")) {
        const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
        path = application ? application->bundlePath() : QString();
    } else if (identifier.startsWith(u"download")) {
        const std::shared_ptr<TWSimulatorDataContainer> package = selectedDownloadDataContainer();
        path = package ? package->containerDirectory() : QString();
    } else if (identifier.startsWith(u"group")) {
        const std::shared_ptr<const TWSimulatorAppGroup> group = selectedAppGroup();
        path = group ? group->directory() : QString();
    }
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// The end of the identifier chooses the action: one that starts with "device" and ends with
// "finder" shows the chosen device's folder. The comparison minds upper and lower case, and other
// endings are ignored.
void ViewController::executeAction(const QVariant& identifier)
{
    const QString action = identifier.toString();
    if (action.endsWith(u"finder"))
        openInFinder(action);
    else if (action.endsWith(u"terminal"))
        openInTerminal(action);
    else if (action.endsWith(u"clipboard"))
        copyToClipboard(action);
}

void ViewController::openInFinder(const QObject* sender)
{
    openInFinder(identifierOfSender(sender));
}

// The folder is looked up when the action runs, so it belongs to the row chosen then.
// openInTerminal and copyToClipboard work the same way.
void ViewController::openInFinder(const QString& identifier)
{
    const std::optional<QString> directory = directoryPathForIdenfier(identifier);
    if (!directory)
        return;
    m_folderActions->showDirectory(*directory, identifier.startsWith(u"application"));
    applicationRefresh();
}

void ViewController::openInTerminal(const QObject* sender)
{
    openInTerminal(identifierOfSender(sender));
}

void ViewController::openInTerminal(const QString& identifier)
{
    const std::optional<QString> directory = directoryPathForIdenfier(identifier);
    if (!directory)
        return;
    m_folderActions->openTerminalIn(*directory);
    applicationRefresh();
}

void ViewController::copyToClipboard(const QObject* sender)
{
    copyToClipboard(identifierOfSender(sender));
}

void ViewController::copyToClipboard(const QString& identifier)
{
    const std::optional<QString> directory = directoryPathForIdenfier(identifier);
    if (!directory)
        return;
    m_folderActions->copyPath(*directory);
    applicationRefresh();
}

std::unique_ptr<QMenu> ViewController::menuForRow(QTableView* table, int row)
{
    return m_rowActions->menuForRow(table, row);
}

void ViewController::openFolderOfRow(QTableView* table, int row)
{
    m_rowActions->openFolderOfRow(table, row);
}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    QLineEdit* field = m_outlets.filterField;
    // Without a filter field the first test fails, as the watched object is not null, and the
    // field is not touched. Escape is used up while there is text to clear; in an empty field it
    // goes on to whoever else handles it.
    if (watched == field && event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && !field->text().isEmpty()) {
        // Clearing emits textChanged, which takes the filter off through setFilterText.
        field->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ViewController::showHelp(QObject*)
{
    // An open help window is replaced by a new one. The new one deletes itself on closing, and the
    // guarded pointer then turns null by itself.
    delete m_helpWindow.data();
    m_helpWindow = new HelpViewController;
    m_helpWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

HelpViewController* ViewController::helpWindow() const
{
    return m_helpWindow;
}

void ViewController::inspectDatabase(QObject*)
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    const std::shared_ptr<TWSimulatorDataContainer> container = selectedDataContainer();
    // The database is looked for in the data container, so an application without one opens no
    // window.
    if (application && container)
        inspectDatabaseIn(container->containerDirectory(), application->displayName().value_or(application->appIdentifier()));
}

void ViewController::inspectDatabaseIn(const QString& containerDirectory, const QString& title)
{
    // A window already open on this container is kept and brought to the front, with the title it
    // was opened with. For another container the old window is deleted first, so at most one is
    // open.
    if (!m_databaseWindow || m_databaseWindow->containerDirectory() != containerDirectory) {
        delete m_databaseWindow.data();
        m_databaseWindow = new DatabaseWindow(containerDirectory, title);
        m_databaseWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_databaseWindow->show();
    m_databaseWindow->raise();
    m_databaseWindow->activateWindow();
}

// Null when no database window was opened or the last one was closed and deleted.
DatabaseWindow* ViewController::databaseWindow() const
{
    return m_databaseWindow;
}

void ViewController::closeHelp(QObject*)
{
    if (m_helpWindow)
        m_helpWindow->close();
}

void ViewController::showAppPreferences(QObject*)
{
    showPreferencesOf(selectedApplication());
}

// Takes the application as an argument because the row actions pass their own, while
// showAppPreferences passes the chosen one. An application without a data container opens nothing.
void ViewController::showPreferencesOf(const std::shared_ptr<TWSimulatorApplication>& application)
{
    const std::shared_ptr<TWSimulatorDataContainer> container = application ? application->dataContainer() : nullptr;
    if (!container)
        return;
    // The window is built anew even for the same application, unlike the database window, which is
    // kept for the same container.
    delete m_appPreferencesWindow.data();
    m_appPreferencesWindow = new AppPreferencesViewController(application->displayName().value_or(application->appIdentifier()),
                                                              application->appIdentifier(), container->containerDirectory());
    m_appPreferencesWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_appPreferencesWindow->show();
    m_appPreferencesWindow->raise();
    m_appPreferencesWindow->activateWindow();
}

AppPreferencesViewController* ViewController::appPreferencesWindow() const
{
    return m_appPreferencesWindow;
}

// Runs at each show the program makes, so showing the window again refreshes the inventory again.
// The heights are divided just while no arrangement was restored or made.
void ViewController::viewDidAppear()
{
    if (!m_layoutArranged)
        queue(&ViewController::giveTheDetailsTheirHeight);
    queue(&ViewController::getAuthorization);
}

// The first time round the details get the height they ask for where the window has it (more on a
// large screen), the tables the rest; later the user's own arrangement is kept.
void ViewController::giveTheDetailsTheirHeight()
{
    auto* splitter = findChild<QSplitter*>(QStringLiteral("mainSplitter"));
    // Both sizes are read below, so the splitter must hold exactly two widgets. The flag is tested
    // again here because two shows may have queued this method twice.
    if (!splitter || splitter->count() != 2 || m_layoutArranged)
        return;
    m_layoutArranged = true;
    const QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    const int tables = splitter->widget(0)->minimumSizeHint().height();
    const QWidget* pane = findChild<QWidget*>(QStringLiteral("detailsPane"));
    // The pane is asked for its own height where it is found; the splitter's second widget stands
    // in for it otherwise.
    const int wanted = pane ? pane->sizeHint().height() : splitter->widget(1)->sizeHint().height();
    // On a large screen the packages' table grows with the rest: the details take two fifths.
    const int details = std::min(std::max(wanted, total * 2 / 5), std::max(0, total - tables));
    splitter->setSizes({total - details, details});
}

void ViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as a minimized window being restored,
    // and start no new refresh.
    if (!event->spontaneous())
        viewDidAppear();
}

void ViewController::queue(void (ViewController::*operation)())
{
    // The guarded pointer is tested when the operation runs, so one still waiting after the
    // controller was destroyed does nothing. A plain pointer would then lead to a deleted object.
    MainThread::perform([controller = QPointer<ViewController>(this), operation] {
        if (controller)
            (controller.data()->*operation)();
    });
}

void ViewController::reloadDeviceTable()
{
    m_selection->reloadDevices();
    // Counted after the reload, since the rows shown and hidden may have changed with it.
    updateFilterCount();
}

void ViewController::reloadApplicationTable()
{
    m_selection->reloadApplications();
    updateFilterCount();
}

// No filter count is updated here: the filter covers the device and application tables, not the
// packages.
void ViewController::reloadDownloadTable()
{
    m_selection->reloadDownloads();
}
