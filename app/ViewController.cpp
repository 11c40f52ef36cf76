/*
 * Keeps a window's detail fields, buttons and three tables in step with one selection, and runs
 * the folder actions on it. Table selections and organizer scans arrive as notifications; their
 * handlers store a UID or identifier, point the next data source at the new object and queue
 * reloads and syncData, which looks the objects up again. viewDidLoad has to come first, because
 * it finds the widgets and creates the data sources that the handlers and reloads use without a
 * null check. Selections restored by the code itself run under m_selectingQuietly, so that a
 * reload does not set off the handlers again.
 */
#include "ViewController.h"

#include "HelpViewController.h"
#include "TWAppGlobal.h"
#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWDataSourceDownloads.h"
#include "TWNotifications.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "Formatter.h"
#include "Localization.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "PanelPresenter.h"
#include "SecurityScopedBookmark.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QTableView>
#include <QTextBrowser>

namespace {

// Shared by the sync methods, so a missing device, application or container reads the same in each
// field.
QString placeholder()
{
    return Localization::localizedString(QStringLiteral("None"), QString());
}

// Gives -1 for a missing table, a table without a model and an empty selection alike.
// selectedRows() lists a row only when all its columns are selected, so code that selects a row
// must select it whole, as selectRowQuietly does.
int selectedRow(const QTableView* table)
{
    // A table view has no selection model until setModel has been called.
    if (!table || !table->selectionModel())
        return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void setText(QLineEdit* field, const QString& text)
{
    if (!field)
        return;
    field->setText(text);
    // setText leaves the cursor at the end, which would scroll a long UID in a narrow field to its
    // tail; position 0 shows its start.
    field->setCursorPosition(0);
}

// Accepts null because an outlet the layout lacks stays empty.
void enable(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

// Column widths of a table: the stretching column takes the room the others leave.
void layOutColumns(QTableView* table, int stretchingColumn, const QList<std::pair<int, int>>& widths)
{
    QHeaderView* header = table->horizontalHeader();
    // Otherwise the last section would also stretch and ignore the width given to it below.
    header->setStretchLastSection(false);
    // Setting the mode of a single section needs that section to exist, so the table must have its
    // model before this runs.
    header->setSectionResizeMode(stretchingColumn, QHeaderView::Stretch);
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
}

void fixRowHeight(QTableView* table, int height)
{
    QHeaderView* header = table->verticalHeader();
    // The minimum holds in every resize mode; setting it to the wanted height keeps a larger style
    // default from making the rows taller.
    header->setMinimumSectionSize(height);
    header->setDefaultSectionSize(height);
    header->setSectionResizeMode(QHeaderView::Fixed);
}

}

ViewController::ViewController(QWidget* parent)
    : QWidget(parent)
{
}

ViewController::~ViewController()
{
    // The observers capture this as a plain pointer, so they must be gone before the object is.
    NotificationCenter::defaultCenter()->disconnect(this);
    // The data sources are members and die before QWidget's destructor deletes the child tables. A
    // selection change in between would call a destroyed source through the pointer its lambda
    // holds.
    for (const QMetaObject::Connection& connection : m_selectionConnections)
        disconnect(connection);
}

void ViewController::viewDidLoad()
{
    // Outlets come first: everything below tests or uses the table and button pointers found here.
    connectOutlets();
    observeNotifications();

    // The sources start with nothing to show. organizerChanged, deviceChanged and
    // applicationChanged later hand them the organizer, the device and the application.
    m_dataSourceApplications = TWDataSourceApplications::dataSourceForDevice(nullptr);
    m_dataSourceDevices = TWDataSourceDevices::dataSourceForOrganizer(nullptr);
    m_dataSourceDownload = TWDataSourceDownloads::dataSourceFor(nullptr);
    if (m_appTableView) {
        m_appTableView->setModel(m_dataSourceApplications.get());
        // setModel gives the table a new selection model, so connecting before it would listen to
        // the wrong one or to none.
        connectSelection(m_appTableView, [source = m_dataSourceApplications.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_simTableView) {
        m_simTableView->setModel(m_dataSourceDevices.get());
        connectSelection(m_simTableView, [source = m_dataSourceDevices.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_downloadTableView) {
        m_downloadTableView->setModel(m_dataSourceDownload.get());
        connectSelection(m_downloadTableView, [source = m_dataSourceDownload.get()] { source->tableViewSelectionDidChange(); });
    }
    // Needs both the models set above, for their columns, and the data sources, for the row
    // heights.
    configureTables();
    connectButtons();

    for (QAbstractButton* button : {m_deviceTerminalButton, m_appTerminalButton, m_dataTerminalButton, m_downloadTerminalButton}) {
        if (button)
            button->setHidden(false);
    }
    // With no organizer or selection yet, this first pass fills the fields with the placeholder
    // and disables the buttons.
    queue(&ViewController::syncData);
}

void ViewController::connectOutlets()
{
    // The widget type is deduced from the field, so a child must match in class as well as in
    // name. A label that bears the name of a line edit outlet is not found, and the field stays
    // null.
    const auto outlet = [this]<typename T>(QPointer<T>& field, const QString& name) { field = findChild<T*>(name); };
    outlet(m_simTableView, QStringLiteral("simTableView"));
    outlet(m_appTableView, QStringLiteral("appTableView"));
    outlet(m_appIcon, QStringLiteral("appIcon"));
    outlet(m_appName, QStringLiteral("appName"));
    outlet(m_appVersion, QStringLiteral("appVersion"));
    outlet(m_appBuild, QStringLiteral("appBuild"));
    outlet(m_appIdentifier, QStringLiteral("appIdentifier"));
    outlet(m_appUUID, QStringLiteral("appUUID"));
    outlet(m_dataModifiedDate, QStringLiteral("dataModifiedDate"));
    outlet(m_dataUUID, QStringLiteral("dataUUID"));
    outlet(m_deviceType, QStringLiteral("deviceType"));
    outlet(m_deviceVersion, QStringLiteral("deviceVersion"));
    outlet(m_deviceUUID, QStringLiteral("deviceUUID"));
    outlet(m_downloadTableView, QStringLiteral("downloadTableView"));
    outlet(m_deviceTerminalButton, QStringLiteral("deviceTerminalButton"));
    outlet(m_deviceFinderButton, QStringLiteral("deviceFinderButton"));
    outlet(m_deviceClipboardButton, QStringLiteral("deviceClipboardButton"));
    outlet(m_appTerminalButton, QStringLiteral("appTerminalButton"));
    outlet(m_appFinderButton, QStringLiteral("appFinderButton"));
    outlet(m_appClipboardButton, QStringLiteral("appClipboardButton"));
    outlet(m_dataTerminalButton, QStringLiteral("dataTerminalButton"));
    outlet(m_dataFinderButton, QStringLiteral("dataFinderButton"));
    outlet(m_dataClipboardButton, QStringLiteral("dataClipboardButton"));
    outlet(m_downloadTerminalButton, QStringLiteral("downloadTerminalButton"));
    outlet(m_downloadClipboardButton, QStringLiteral("downloadClipboardButton"));
    outlet(m_downloadFinderButton, QStringLiteral("downloadFinderButton"));
}

void ViewController::observeNotifications()
{
    // The first four observers ignore the payload and read the current selection again; the action
    // observer needs it, since it carries the identifier to execute.
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, kNotifyOrganizerListChanged, [this](const QVariant&) { organizerChanged(); });
    center->addObserver(this, kNotifyDeviceChanged, [this](const QVariant&) { deviceChanged(); });
    center->addObserver(this, kNotifyApplicationChanged, [this](const QVariant&) { applicationChanged(); });
    center->addObserver(this, NotifyDownloadChanged, [this](const QVariant&) { downloadChanged(); });
    center->addObserver(this, kExecuteAction, [this](const QVariant& identifier) { executeAction(identifier); });
}

void ViewController::connectSelection(QTableView* table, std::function<void()> selectionDidChange)
{
    // The connection is kept so that the destructor can cut it while the data source is still
    // alive.
    m_selectionConnections << connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                      [this, selectionDidChange = std::move(selectionDidChange)] {
                                          // Set while selectRowQuietly restores a row; without
                                          // this test each restored selection would count as a
                                          // click and start another round of reloads.
                                          if (!m_selectingQuietly)
                                              selectionDidChange();
                                      });
}

void ViewController::connectButtons()
{
    using Action = void (ViewController::*)(const QObject*);
    // The three action names are overloaded for a sender and for an identifier. The parameter type
    // in the alias picks the sender overload, which reads the identifier from the clicked button.
    const QList<std::pair<QAbstractButton*, Action>> actions = {
        {m_deviceFinderButton, &ViewController::openInFinder},
        {m_deviceTerminalButton, &ViewController::openInTerminal},
        {m_deviceClipboardButton, &ViewController::copyToClipboard},
        {m_appFinderButton, &ViewController::openInFinder},
        {m_appTerminalButton, &ViewController::openInTerminal},
        {m_appClipboardButton, &ViewController::copyToClipboard},
        {m_dataFinderButton, &ViewController::openInFinder},
        {m_dataTerminalButton, &ViewController::openInTerminal},
        {m_dataClipboardButton, &ViewController::copyToClipboard},
        {m_downloadFinderButton, &ViewController::openInFinder},
        {m_downloadTerminalButton, &ViewController::openInTerminal},
        {m_downloadClipboardButton, &ViewController::copyToClipboard},
    };
    for (const auto& entry : actions) {
        // The lambda takes copies because the list ends with this function. The plain button
        // pointer is valid whenever the lambda runs, since the connection ends with the button.
        QAbstractButton* const button = entry.first;
        const auto action = entry.second;
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    }
}

void ViewController::configureTables()
{
    if (m_simTableView) {
        // The height asked for row 0 is applied to all rows of the table.
        fixRowHeight(m_simTableView, m_dataSourceDevices->heightOfRow(0));
        // In a viewport 500 pixels wide the two fixed columns take 110 and 100, which leaves 290
        // for the name.
        layOutColumns(m_simTableView, TWDataSourceDevices::NameColumn,
                      {{TWDataSourceDevices::ApplicationsColumn, 110}, {TWDataSourceDevices::RuntimeColumn, 100}});
    }
    if (m_appTableView) {
        fixRowHeight(m_appTableView, m_dataSourceApplications->heightOfRow(0));
        layOutColumns(m_appTableView, TWDataSourceApplications::NameColumn, {{TWDataSourceApplications::FilesColumn, 150}});
    }
    if (m_downloadTableView) {
        layOutColumns(m_downloadTableView, TWDataSourceDownloads::InfoColumn,
                      {{TWDataSourceDownloads::DateColumn, 190}, {TWDataSourceDownloads::VersionColumn, 70}});
    }
}

std::shared_ptr<TWSimulatorDevice> ViewController::selectedDevice() const
{
    // Null until the first organizerChanged has taken over the organizer, so before that no device
    // counts as selected.
    if (!m_organizer)
        return nullptr;
    return m_organizer->deviceForUID(m_selectedDeviceUID);
}

std::shared_ptr<TWSimulatorApplication> ViewController::selectedApplication() const
{
    // Asks for the global organizer instead of m_organizer, so the answer does not depend on
    // organizerChanged having run. The device UID goes along because the same application can be
    // installed on several devices.
    const std::shared_ptr<TWSimulatorOrganizer> organizer = TWAppGlobal::organizer();
    if (!organizer)
        return nullptr;
    return organizer->applicationForIdentifier(m_selectedApplicationIdentifier, m_selectedDeviceUID);
}

std::shared_ptr<TWSimulatorDataContainer> ViewController::selectedDataContainer() const
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    return application ? application->dataContainer() : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> ViewController::selectedDownloadDataContainer() const
{
    // The package selection is not stored anywhere; the table's row is its sole record and is read
    // again on each call.
    const int row = selectedRow(m_downloadTableView);
    if (row < 0)
        return nullptr;
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    if (!application)
        return nullptr;
    const std::optional<TWSimulatorApplication::DataContainerList> packages = application->downloadContainers();
    // The list may have changed since the table was last reloaded. With row 2 selected and two
    // packages left, 2 >= 2 gives null instead of reading past the end.
    if (!packages || static_cast<std::size_t>(row) >= packages->size())
        return nullptr;
    return (*packages)[static_cast<std::size_t>(row)];
}

void ViewController::organizerChanged()
{
    // The organizer is taken over once and then kept for later scans. If the global one is still
    // null, the next notification tries again.
    if (!m_organizer) {
        m_organizer = TWAppGlobal::organizer();
        m_dataSourceDevices->changeOrganizer(m_organizer);
    }
    // One notification queues four operations: the device table, the application table, syncData
    // and the download table. The tables are reloaded after every scan, even when the organizer
    // object is the same.
    queue(&ViewController::reloadDeviceTable);
    queue(&ViewController::reloadApplicationTable);
    applicationRefresh();
}

void ViewController::deviceChanged()
{
    const int row = selectedRow(m_simTableView);
    // The row comes from the table and the count from the organizer, and the two can differ until
    // a queued reload has run.
    if (row < 0 || !m_organizer || static_cast<std::size_t>(row) >= m_organizer->count())
        return;
    const std::shared_ptr<TWSimulatorDevice> device = m_organizer->deviceAtIndex(static_cast<std::size_t>(row));
    if (!device)
        return;
    // Stored before the early return below, so the UID is recorded even when the application table
    // already shows this device.
    m_selectedDeviceUID = device->deviceUID();
    if (m_dataSourceApplications->isSameDevice(device))
        return;
    // The application identifier is left alone: if the new device has the same application,
    // reloadApplicationTable selects it there.
    m_dataSourceApplications->changeDevice(device);
    queue(&ViewController::reloadApplicationTable);
    applicationRefresh();
}

void ViewController::applicationChanged()
{
    const std::shared_ptr<TWSimulatorDevice> device = selectedDevice();
    const int row = selectedRow(m_appTableView);
    // Without a selected row the stored identifier and the download source stay as they are, so a
    // table that has lost its selection can get it back from reloadApplicationTable.
    if (row >= 0) {
        const std::shared_ptr<TWSimulatorApplication> application =
            device ? device->applicationAtIndex(static_cast<std::size_t>(row)) : nullptr;
        if (application) {
            m_selectedApplicationIdentifier = application->appIdentifier();
            // The search is requested for the chosen application before the download table turns
            // to it; selectedDownloadDataContainer treats a list that is still absent as no
            // package.
            application->findDownloadContainers();
        } else {
            // A row that yields no application must not leave the previous identifier behind, or
            // the details would go on describing that application.
            m_selectedApplicationIdentifier.reset();
        }
        // Null is passed on too, so the source does not stay with the previous application.
        m_dataSourceDownload->changeApplication(application);
    }
    applicationRefresh();
}

void ViewController::downloadChanged()
{
    // The package row affects nothing but the three download buttons, so no table needs a reload
    // here.
    queue(&ViewController::syncData);
}

// Callers can be inside a table's selection signal. Queueing lets that signal finish before the
// fields change and the download table is reloaded.
void ViewController::applicationRefresh()
{
    queue(&ViewController::syncData);
    queue(&ViewController::reloadDownloadTable);
}

void ViewController::syncData()
{
    // Each object is looked up once and handed down, so the fields and buttons of one pass
    // describe the same selection.
    const std::shared_ptr<TWSimulatorDevice> device = selectedDevice();
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    const std::shared_ptr<TWSimulatorDataContainer> container = application ? application->dataContainer() : nullptr;
    const std::shared_ptr<TWSimulatorDataContainer> package = selectedDownloadDataContainer();

    syncDevice(device);
    syncApplication(application);
    for (QWidget* widget : {m_downloadFinderButton, m_downloadClipboardButton, m_downloadTerminalButton})
        enable(widget, package != nullptr);
    syncDataContainer(container);
    // Comes last, so that listeners find the fields and buttons already updated.
    emit synced();
}

void ViewController::syncDevice(const std::shared_ptr<TWSimulatorDevice>& device)
{
    setText(m_deviceType, device ? device->deviceType() : placeholder());
    setText(m_deviceUUID, device ? device->deviceUID() : placeholder());
    setText(m_deviceVersion, device ? device->deviceRunTime() : placeholder());
    // The list mixes line edits and buttons, and a braced list in a range-for needs one element
    // type, hence the casts. The text fields are disabled together with the buttons.
    for (QWidget* widget : {static_cast<QWidget*>(m_deviceVersion), static_cast<QWidget*>(m_deviceUUID),
                            static_cast<QWidget*>(m_deviceType), static_cast<QWidget*>(m_deviceTerminalButton),
                            static_cast<QWidget*>(m_deviceFinderButton), static_cast<QWidget*>(m_deviceClipboardButton)})
        enable(widget, device != nullptr);
}

void ViewController::syncApplication(const std::shared_ptr<TWSimulatorApplication>& application)
{
    setText(m_appVersion, application ? application->version() : placeholder());
    setText(m_appBuild, application ? application->build() : placeholder());
    setText(m_appIdentifier, application ? application->appIdentifier() : placeholder());
    setText(m_appUUID, application ? application->appBundleUID() : placeholder());
    // An application without a display name shows an empty field; the placeholder is kept for
    // having no application at all.
    setText(m_appName, application ? application->displayName().value_or(QString()) : placeholder());
    if (m_appIcon) {
        const QImage icon = application ? application->icon() : QImage();
        // Clearing matters when the selection moves to an application without an icon, which would
        // otherwise show the icon of the one before.
        if (icon.isNull())
            m_appIcon->clear();
        else
            m_appIcon->setPixmap(QPixmap::fromImage(icon));
    }
    for (QWidget* widget : {static_cast<QWidget*>(m_appName), static_cast<QWidget*>(m_appBuild),
                            static_cast<QWidget*>(m_appIdentifier), static_cast<QWidget*>(m_appVersion),
                            static_cast<QWidget*>(m_appUUID), static_cast<QWidget*>(m_appFinderButton),
                            static_cast<QWidget*>(m_appClipboardButton), static_cast<QWidget*>(m_appTerminalButton)})
        enable(widget, application != nullptr);
}

// The container is looked up apart from its application, so these fields can show the placeholder
// while the application's own fields are filled.
void ViewController::syncDataContainer(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    setText(m_dataUUID, container ? container->containerUID() : placeholder());
    setText(m_dataModifiedDate, container ? Formatter::format("%@", container->lastModifiedDate()) : placeholder());
    for (QWidget* widget : {static_cast<QWidget*>(m_dataUUID), static_cast<QWidget*>(m_dataFinderButton),
                            static_cast<QWidget*>(m_dataModifiedDate), static_cast<QWidget*>(m_dataClipboardButton),
                            static_cast<QWidget*>(m_dataTerminalButton)})
        enable(widget, container != nullptr);
}

void ViewController::getAuthorization()
{
    if (TWSimulatorDevice::requiresAccessAuthorization()) {
        DXLogInfo("Authorization Ask %@", TWSimulatorDevice::guessBasePath());
        // A cancelled panel gives no directory and hence no bookmark, and both stored keys are
        // then removed below.
        const std::optional<QString> directory = runDirectoryPanel();
        const std::optional<QByteArray> bookmark =
            directory ? SecurityScopedBookmark::bookmarkDataForPath(*directory) : std::nullopt;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // Each key is either rewritten or removed. If a directory is chosen but no bookmark can be
        // made for it, the path is stored and the old bookmark goes, so that the two never name
        // different directories.
        if (bookmark)
            defaults.setObject(*bookmark, kSimulatorDeviceDirectorySecureBookmark);
        else
            defaults.removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
        if (directory)
            defaults.setObject(*directory, kSimulatorDeviceDirectory);
        else
            defaults.removeObjectForKey(kSimulatorDeviceDirectory);
        // Comes before the refresh, so the scan starts with the new choice already in the
        // settings.
        defaults.synchronize();
    }
    // Runs on each call, also when access needed no authorization or the panel was cancelled; this
    // is what starts the scan after the window appears.
    if (const std::shared_ptr<TWSimulatorOrganizer> organizer = TWAppGlobal::organizer())
        organizer->refreshAll();
}

std::optional<QString> ViewController::runDirectoryPanel()
{
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    // Lets the user reach a devices directory that lies below a hidden folder.
    options.showsHiddenFiles = true;
    options.prompt = QStringLiteral("Authorize");
    options.message = QStringLiteral("You need to authorize access to the Simulator Devices Directory");
    options.directory = TWSimulatorDevice::guessBasePath();
    return PanelPresenter::shared()->runOpenPanel(options);
}

std::optional<QString> ViewController::directoryPathForIdenfier(const QString& identifier) const
{
    QString path;
    // Only the beginning is compared, so one area word serves all three actions. No area word is
    // the beginning of another, so the order of the tests does not matter.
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
    }
    // An unknown area word, an empty selection and an object without a path all end here, so the
    // callers have a single case to test.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void ViewController::executeAction(const QVariant& identifier)
{
    const QString action = identifier.toString();
    // The ending picks the action and the beginning, read later, picks the directory: an
    // identifier that starts with "download" and ends with "terminal" opens a terminal in the
    // selected package's directory. Any other ending does nothing.
    if (action.endsWith(u"finder"))
        openInFinder(action);
    else if (action.endsWith(u"terminal"))
        openInTerminal(action);
    else if (action.endsWith(u"clipboard"))
        copyToClipboard(action);
}

namespace {

// A null sender or one without the property gives an empty string, for which
// directoryPathForIdenfier finds no directory, so the action does nothing.
QString identifierOfSender(const QObject* sender)
{
    return sender ? sender->property("identifier").toString() : QString();
}

}

void ViewController::openInFinder(const QObject* sender)
{
    openInFinder(identifierOfSender(sender));
}

void ViewController::openInFinder(const QString& identifier)
{
    const std::optional<QString> directory = directoryPathForIdenfier(identifier);
    if (!directory)
        return;
    const std::shared_ptr<Workspace> workspace = Workspace::shared();
    // An application's path is its bundle, itself a directory, so it is revealed as an item; the
    // other areas name folders to look into and are opened.
    const bool shown = identifier.startsWith(u"application") ? workspace->revealInFileManager(*directory)
                                                              : workspace->openDirectory(*directory);
    if (!shown)
        DXLogWarn("No file manager shows %@", *directory);
    // Follows a failed attempt as well, since a failure is just logged.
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
    // The area makes no difference here: an application's terminal opens in the bundle itself.
    if (!Workspace::shared()->openTerminal(*directory))
        DXLogWarn("No terminal opens in %@", *directory);
    applicationRefresh();
}

void ViewController::copyToClipboard(const QObject* sender)
{
    copyToClipboard(identifierOfSender(sender));
}

void ViewController::copyToClipboard(const QString& identifier)
{
    // The path is looked up at the moment of the click, so it belongs to the current selection;
    // without one the clipboard keeps its content.
    const std::optional<QString> directory = directoryPathForIdenfier(identifier);
    if (!directory)
        return;
    Workspace::shared()->copyToClipboard(*directory);
    applicationRefresh();
}

void ViewController::showHelp(QObject*)
{
    // Assigning destroys a help window that is still open.
    m_helpWindow = std::make_unique<HelpViewController>();
    HelpViewController* shown = m_helpWindow.get();
    // Queued, because closeHelp deletes the window and must not do so while that window is still
    // emitting the signal.
    connect(shown, &HelpViewController::windowClosed, this,
            [this, shown] {
                // A queued call from an earlier window can arrive after a new one has taken its
                // place; the comparison keeps it from closing the new one.
                if (m_helpWindow.get() == shown)
                    closeHelp(nullptr);
            },
            Qt::QueuedConnection);
    shown->show();
    shown->raise();
    shown->activateWindow();
}

void ViewController::closeHelp(QObject*)
{
    m_helpWindow.reset();
}

void ViewController::viewDidAppear()
{
    // Queued so that showEvent can return before the panel, which waits for the user, may open.
    queue(&ViewController::getAuthorization);
}

void ViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and must not ask for authorization again.
    if (!event->spontaneous())
        viewDidAppear();
}

void ViewController::queue(void (ViewController::*operation)())
{
    // The guarded pointer turns null when the controller is destroyed, so an operation still
    // waiting is dropped. Calls are not merged: queueing an operation twice runs it twice.
    MainThread::perform([controller = QPointer<ViewController>(this), operation] {
        if (controller)
            (controller.data()->*operation)();
    });
}

void ViewController::reloadDeviceTable()
{
    m_dataSourceDevices->reloadData();
    if (!m_simTableView || !m_selectedDeviceUID)
        return;
    // The row is searched by UID because a scan can move a device: one that goes from row 3 to row
    // 1 is selected at row 1. If it is gone, no row is selected and the UID stays stored.
    if (const int row = m_dataSourceDevices->rowForDeviceUID(*m_selectedDeviceUID); row >= 0)
        selectRowQuietly(m_simTableView, row);
}

void ViewController::reloadApplicationTable()
{
    m_dataSourceApplications->reloadData();
    // The device comes from the data source, so the row numbers found below fit what the table
    // shows.
    const std::shared_ptr<TWSimulatorDevice>& device = m_dataSourceApplications->device();
    if (!m_appTableView || !device || !m_selectedApplicationIdentifier)
        return;
    for (std::size_t row = 0; row < device->countOfApplications(); ++row) {
        // The first match wins. Without a match the table has no selection, but the identifier is
        // kept for a later reload or another device.
        if (device->applicationAtIndex(row)->appIdentifier() == *m_selectedApplicationIdentifier) {
            selectRowQuietly(m_appTableView, static_cast<int>(row));
            return;
        }
    }
}

void ViewController::reloadDownloadTable()
{
    // Must be read before reloadData, which can clear the selection. If row 2 was selected and two
    // rows remain, 2 < 2 fails and the source is told that the selection changed.
    const int row = selectedRow(m_downloadTableView);
    m_dataSourceDownload->reloadData();
    if (!m_downloadTableView || row < 0)
        return;
    // Like a reload of the platform's tables: the selected row stays while it exists.
    if (row < m_dataSourceDownload->rowCount())
        selectRowQuietly(m_downloadTableView, row);
    else
        m_dataSourceDownload->tableViewSelectionDidChange();
}

void ViewController::selectRowQuietly(QTableView* table, int row)
{
    // Restores the former value on leaving the scope, however that happens, so the flag cannot
    // stay set and silence real clicks.
    const QScopedValueRollback quiet(m_selectingQuietly, true);
    const QModelIndex index = table->model()->index(row, 0);
    // Rows extends the selection to all columns, without which selectedRow would not see it;
    // ClearAndSelect drops the row selected before.
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
