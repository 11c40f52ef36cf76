#include "ViewController.h"

#include "HelpViewController.h"
#include "TWAppGlobal.h"
#include "TWDataSourceApplications.h"
#include "TWDataSourceDevices.h"
#include "TWDataSourceDownloads.h"
#include "TWDataSourceFilter.h"
#include "TWDataSourceTable.h"
#include "TWNotifications.h"
#include "TWPropertyListValue.h"
#include "TWSimulatorAppGroup.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorDevice.h"
#include "TWSimulatorOrganizer.h"

#include "DXLCLLogFile.h"
#include "FileManager.h"
#include "FileNameCodec.h"
#include "Formatter.h"
#include "Localization.h"
#include "MainThread.h"
#include "NotificationCenter.h"
#include "PanelPresenter.h"
#include "SecurityScopedBookmark.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSplitter>
#include <QSplitterHandle>
#include <QStatusBar>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>

namespace {

QString placeholder()
{
    return Localization::localizedString(QStringLiteral("None"), QString());
}

int selectedRow(const QTableView* table)
{
    if (!table || !table->selectionModel())
        return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A detail field's text; an absent value shows the placeholder, and the field
// says what is missing, so a screen reader reads its name, "None" and why.
void setText(QLineEdit* field, const std::optional<QString>& text, const QString& absence)
{
    if (!field)
        return;
    field->setText(text.value_or(placeholder()));
    field->setCursorPosition(0);
    field->setAccessibleDescription(text ? QString() : absence);
}

void enable(QWidget* widget, bool enabled)
{
    if (widget)
        widget->setEnabled(enabled);
}

// Column widths of a table: the stretching column takes the room the others leave.
void layOutColumns(QTableView* table, int stretchingColumn, const QList<std::pair<int, int>>& widths)
{
    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(stretchingColumn, QHeaderView::Stretch);
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
}

QString countText(std::size_t count, const QString& one, const QString& many)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// The group of that identifier among the groups, otherwise the first; none without groups.
std::shared_ptr<const TWSimulatorAppGroup> chosenAppGroup(const TWSimulatorApplication::AppGroupList& groups,
                                                          const std::optional<QString>& identifier)
{
    const auto chosen = std::find_if(groups.begin(), groups.end(), [&identifier](const std::shared_ptr<const TWSimulatorAppGroup>& group) {
        return group->identifier() == identifier;
    });
    if (chosen != groups.end())
        return *chosen;
    return groups.empty() ? nullptr : groups.front();
}

void fixRowHeight(QTableView* table, int height)
{
    QHeaderView* header = table->verticalHeader();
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
    delete m_helpWindow.data();
    NotificationCenter::defaultCenter()->disconnect(this);
    for (const QMetaObject::Connection& connection : m_selectionConnections)
        disconnect(connection);
}

void ViewController::viewDidLoad()
{
    m_scanResultTimer.setSingleShot(true);
    m_scanResultTimer.setInterval(0);
    connect(&m_scanResultTimer, &QTimer::timeout, this, &ViewController::showScanResult);
    connectOutlets();
    observeNotifications();

    m_dataSourceApplications = TWDataSourceApplications::dataSourceForDevice(nullptr);
    m_dataSourceDevices = TWDataSourceDevices::dataSourceForOrganizer(nullptr);
    m_dataSourceDownload = TWDataSourceDownloads::dataSourceFor(nullptr);
    m_applicationFilter = std::make_unique<TWDataSourceFilter>();
    m_applicationFilter->setSourceModel(m_dataSourceApplications.get());
    m_deviceFilter = std::make_unique<TWDataSourceFilter>();
    m_deviceFilter->setSourceModel(m_dataSourceDevices.get());
    if (m_appTableView) {
        m_appTableView->setModel(m_applicationFilter.get());
        connectSelection(m_appTableView, [source = m_dataSourceApplications.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_simTableView) {
        m_simTableView->setModel(m_deviceFilter.get());
        connectSelection(m_simTableView, [source = m_dataSourceDevices.get()] { source->tableViewSelectionDidChange(); });
    }
    if (m_downloadTableView) {
        m_downloadTableView->setModel(m_dataSourceDownload.get());
        connectSelection(m_downloadTableView, [source = m_dataSourceDownload.get()] { source->tableViewSelectionDidChange(); });
    }
    configureTables();
    configureFilter();
    configureAppGroups();
    connectButtons();
    nameSplitterHandles();

    for (QAbstractButton* button :
         {m_deviceTerminalButton, m_appTerminalButton, m_dataTerminalButton, m_downloadTerminalButton, m_groupTerminalButton}) {
        if (button)
            button->setHidden(false);
    }
    queue(&ViewController::syncData);
}

void ViewController::connectOutlets()
{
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
    outlet(m_appGroups, QStringLiteral("appGroups"));
    outlet(m_groupFinderButton, QStringLiteral("groupFinderButton"));
    outlet(m_groupTerminalButton, QStringLiteral("groupTerminalButton"));
    outlet(m_groupClipboardButton, QStringLiteral("groupClipboardButton"));
    outlet(m_filterField, QStringLiteral("filterField"));
    outlet(m_filterCount, QStringLiteral("filterCount"));

    // The status bar belongs to the window around this view; the preferences have none.
    if (QWidget* frame = window(); frame != this)
        m_statusBar = frame->findChild<QStatusBar*>(QStringLiteral("statusBar"));
    if (m_statusBar) {
        m_statusText = new QLabel(m_statusBar);
        m_statusText->setObjectName(QStringLiteral("statusText"));
        m_statusText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_statusBar->addWidget(m_statusText, 1);
    }
}

void ViewController::observeNotifications()
{
    NotificationCenter* center = NotificationCenter::defaultCenter();
    center->addObserver(this, kNotifyOrganizerListChanged, [this](const QVariant&) { organizerChanged(); });
    center->addObserver(this, kNotifyDeviceChanged, [this](const QVariant&) { deviceChanged(); });
    center->addObserver(this, kNotifyApplicationChanged, [this](const QVariant&) { applicationChanged(); });
    center->addObserver(this, NotifyDownloadChanged, [this](const QVariant&) { downloadChanged(); });
    center->addObserver(this, kExecuteAction, [this](const QVariant& identifier) { executeAction(identifier); });
}

void ViewController::connectSelection(QTableView* table, std::function<void()> selectionDidChange)
{
    m_selectionConnections << connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                      [this, selectionDidChange = std::move(selectionDidChange)] {
                                          if (!m_selectingQuietly)
                                              selectionDidChange();
                                      });
}

void ViewController::connectButtons()
{
    using Action = void (ViewController::*)(const QObject*);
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
        {m_groupFinderButton, &ViewController::openInFinder},
        {m_groupTerminalButton, &ViewController::openInTerminal},
        {m_groupClipboardButton, &ViewController::copyToClipboard},
    };
    for (const auto& entry : actions) {
        QAbstractButton* const button = entry.first;
        const auto action = entry.second;
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, button, action] { (this->*action)(button); });
    }
}

void ViewController::configureTables()
{
    if (m_simTableView) {
        fixRowHeight(m_simTableView, m_dataSourceDevices->heightOfRow(0));
        layOutColumns(m_simTableView, TWDataSourceDevices::NameColumn,
                      {{TWDataSourceDevices::ApplicationsColumn, 110}, {TWDataSourceDevices::RuntimeColumn, 100},
                       {TWDataSourceDevices::SetColumn, 80}, {TWDataSourceDevices::StateColumn, 100}});
    }
    if (m_appTableView) {
        fixRowHeight(m_appTableView, m_dataSourceApplications->heightOfRow(0));
        layOutColumns(m_appTableView, TWDataSourceApplications::NameColumn, {{TWDataSourceApplications::FilesColumn, 150}});
    }
    if (m_downloadTableView) {
        layOutColumns(m_downloadTableView, TWDataSourceDownloads::InfoColumn,
                      {{TWDataSourceDownloads::DateColumn, 190}, {TWDataSourceDownloads::VersionColumn, 70}});
    }
    for (QTableView* table : {m_simTableView, m_appTableView, m_downloadTableView}) {
        if (table)
            configureRowActions(table);
    }
}

void ViewController::configureRowActions(QTableView* table)
{
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& position) {
        const QModelIndex index = table->indexAt(position);
        if (!index.isValid())
            return;
        if (const std::unique_ptr<QMenu> menu = menuForRow(table, index.row()))
            menu->exec(table->viewport()->mapToGlobal(position));
    });
    connect(table, &QAbstractItemView::doubleClicked, this,
            [this, table](const QModelIndex& index) { openFolderOfRow(table, index.row()); });
    table->installEventFilter(this);
    table->setDragEnabled(true);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setDefaultDropAction(Qt::CopyAction);
}

void ViewController::configureFilter()
{
    if (!m_filterField)
        return;
    m_filterField->setClearButtonEnabled(true);
    m_filterField->installEventFilter(this);
    connect(m_filterField, &QLineEdit::textChanged, this, &ViewController::setFilterText);
}

void ViewController::configureAppGroups()
{
    if (!m_appGroups)
        return;
    // Filling the choice in syncData blocks its signals, so only a choice of the user (or a test) is stored.
    connect(m_appGroups, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QString identifier = m_appGroups->itemData(index).toString();
        if (identifier.isEmpty())
            return;
        m_selectedAppGroupIdentifier = identifier;
        queue(&ViewController::syncData);
    });
}

void ViewController::nameSplitterHandles()
{
    const QList<std::pair<QString, QString>> handles = {
        {QStringLiteral("tableSplitter"), tr("Divider between the device and application tables")},
        {QStringLiteral("mainSplitter"), tr("Divider between the tables and the details")},
    };
    for (const auto& entry : handles) {
        const QSplitter* splitter = findChild<QSplitter*>(entry.first);
        if (!splitter)
            continue;
        for (int index = 1; index < splitter->count(); ++index)
            splitter->handle(index)->setAccessibleName(entry.second);
    }
}

std::shared_ptr<TWSimulatorDevice> ViewController::selectedDevice() const
{
    if (!m_organizer)
        return nullptr;
    return m_organizer->deviceForUID(m_selectedDeviceUID);
}

std::shared_ptr<TWSimulatorApplication> ViewController::selectedApplication() const
{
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

std::shared_ptr<const TWSimulatorAppGroup> ViewController::selectedAppGroup() const
{
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    return application ? chosenAppGroup(application->appGroups(), m_selectedAppGroupIdentifier) : nullptr;
}

std::shared_ptr<TWSimulatorDataContainer> ViewController::selectedDownloadDataContainer() const
{
    const int row = selectedModelRow(m_downloadTableView);
    if (row < 0 || !selectedApplication())
        return nullptr;
    return m_dataSourceDownload->packageAtRow(row);
}

int ViewController::modelRow(const QTableView* table, int row)
{
    if (!table || !table->model() || row < 0)
        return -1;
    if (const auto* filter = qobject_cast<const TWDataSourceFilter*>(table->model()))
        return filter->sourceRow(filter->index(row, 0));
    return row < table->model()->rowCount() ? row : -1;
}

int ViewController::selectedModelRow(const QTableView* table)
{
    return modelRow(table, selectedRow(table));
}

void ViewController::organizerChanged()
{
    if (!m_organizer) {
        m_organizer = TWAppGlobal::organizer();
        m_dataSourceDevices->changeOrganizer(m_organizer);
    }
    queue(&ViewController::reloadDeviceTable);
    queue(&ViewController::reloadApplicationTable);
    followRescannedDownloads();
    applicationRefresh();
    // Counting a whole inventory takes milliseconds: in a pass of its own, after the tables are drawn.
    m_scanResultTimer.start();
}

// Once an application was chosen, the download table shows its packages as the
// latest scan found them, so a package dropped into Downloads shows by itself.
void ViewController::followRescannedDownloads()
{
    if (!m_dataSourceDownload->downloadContainers())
        return;
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    if (application)
        application->findDownloadContainers();
    m_dataSourceDownload->changeApplication(application);
}

// The row becomes a device only through the list the table was drawn from: a
// rescan may have moved every device to another row of the organizer's list.
void ViewController::deviceChanged()
{
    const std::shared_ptr<TWSimulatorDevice> device = m_dataSourceDevices->deviceAtRow(selectedModelRow(m_simTableView));
    if (!device)
        return;
    m_selectedDeviceUID = device->deviceUID();
    if (m_dataSourceApplications->isSameDevice(device))
        return;
    m_dataSourceApplications->changeDevice(device);
    queue(&ViewController::reloadApplicationTable);
    applicationRefresh();
}

// Likewise the application comes from the device object the table shows; only
// its identifier is kept, and the details resolve it in the current inventory.
void ViewController::applicationChanged()
{
    const int row = selectedModelRow(m_appTableView);
    if (row >= 0) {
        const std::shared_ptr<TWSimulatorApplication> shown = m_dataSourceApplications->applicationAtRow(row);
        if (shown)
            m_selectedApplicationIdentifier = shown->appIdentifier();
        else
            m_selectedApplicationIdentifier.reset();
        const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
        if (application)
            application->findDownloadContainers();
        m_dataSourceDownload->changeApplication(application);
    }
    applicationRefresh();
}

void ViewController::downloadChanged()
{
    queue(&ViewController::syncData);
}

void ViewController::applicationRefresh()
{
    queue(&ViewController::syncData);
    queue(&ViewController::reloadDownloadTable);
}

void ViewController::syncData()
{
    const std::shared_ptr<TWSimulatorDevice> device = selectedDevice();
    const std::shared_ptr<TWSimulatorApplication> application = selectedApplication();
    const std::shared_ptr<TWSimulatorDataContainer> container = application ? application->dataContainer() : nullptr;
    const std::shared_ptr<TWSimulatorDataContainer> package = selectedDownloadDataContainer();

    syncDevice(device);
    syncApplication(application);
    syncAppGroups(application);
    for (QWidget* widget : {m_downloadFinderButton, m_downloadClipboardButton, m_downloadTerminalButton})
        enable(widget, package != nullptr);
    syncDataContainer(container);
    emit synced();
}

void ViewController::syncDevice(const std::shared_ptr<TWSimulatorDevice>& device)
{
    const QString absence = tr("No device selected");
    setText(m_deviceType, device ? std::optional(device->deviceType()) : std::nullopt, absence);
    setText(m_deviceUUID, device ? std::optional(device->deviceUID()) : std::nullopt, absence);
    setText(m_deviceVersion, device ? std::optional(device->deviceRunTime()) : std::nullopt, absence);
    for (QWidget* widget : {static_cast<QWidget*>(m_deviceVersion), static_cast<QWidget*>(m_deviceUUID),
                            static_cast<QWidget*>(m_deviceType), static_cast<QWidget*>(m_deviceTerminalButton),
                            static_cast<QWidget*>(m_deviceFinderButton), static_cast<QWidget*>(m_deviceClipboardButton)})
        enable(widget, device != nullptr);
}

void ViewController::syncApplication(const std::shared_ptr<TWSimulatorApplication>& application)
{
    const QString absence = tr("No application selected");
    setText(m_appVersion, application ? std::optional(application->version()) : std::nullopt, absence);
    setText(m_appBuild, application ? std::optional(application->build()) : std::nullopt, absence);
    setText(m_appIdentifier, application ? std::optional(application->appIdentifier()) : std::nullopt, absence);
    setText(m_appUUID, application ? std::optional(application->appBundleUID()) : std::nullopt, absence);
    setText(m_appName, application ? std::optional(application->displayName().value_or(QString())) : std::nullopt, absence);
    if (m_appIcon) {
        const QImage icon = application ? application->icon() : QImage();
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

void ViewController::syncAppGroups(const std::shared_ptr<TWSimulatorApplication>& application)
{
    const TWSimulatorApplication::AppGroupList none;
    const TWSimulatorApplication::AppGroupList& groups = application ? application->appGroups() : none;
    const std::shared_ptr<const TWSimulatorAppGroup> chosen = chosenAppGroup(groups, m_selectedAppGroupIdentifier);
    if (m_appGroups) {
        const QSignalBlocker quiet(m_appGroups);
        fillAppGroupChoice(groups);
        if (chosen)
            m_appGroups->setCurrentIndex(m_appGroups->findData(chosen->identifier()));
        m_appGroups->setAccessibleDescription(
            chosen ? QString() : application ? tr("The application has no app groups") : tr("No application selected"));
    }
    for (QWidget* widget : {static_cast<QWidget*>(m_appGroups), static_cast<QWidget*>(m_groupFinderButton),
                            static_cast<QWidget*>(m_groupTerminalButton), static_cast<QWidget*>(m_groupClipboardButton)})
        enable(widget, chosen != nullptr);
}

void ViewController::fillAppGroupChoice(const TWSimulatorApplication::AppGroupList& groups)
{
    QStringList identifiers;
    for (const std::shared_ptr<const TWSimulatorAppGroup>& group : groups)
        identifiers << group->identifier();
    QStringList shown;
    for (int index = 0; index < m_appGroups->count(); ++index)
        shown << m_appGroups->itemData(index).toString();
    // The same groups stay as they are, so an open choice is not disturbed by a sync.
    if (!groups.empty() && shown == identifiers)
        return;
    m_appGroups->clear();
    for (const std::shared_ptr<const TWSimulatorAppGroup>& group : groups) {
        m_appGroups->addItem(group->identifier(), group->identifier());
        m_appGroups->setItemData(m_appGroups->count() - 1, FileNameCodec::displayText(group->directory()), Qt::ToolTipRole);
    }
    if (groups.empty())
        m_appGroups->addItem(placeholder());
}

void ViewController::syncDataContainer(const std::shared_ptr<TWSimulatorDataContainer>& container)
{
    const QString absence = tr("The application has no data container");
    setText(m_dataUUID, container ? std::optional(container->containerUID()) : std::nullopt, absence);
    setText(m_dataModifiedDate,
            container ? std::optional(Formatter::format("%@", container->lastModifiedDate())) : std::nullopt, absence);
    for (QWidget* widget : {static_cast<QWidget*>(m_dataUUID), static_cast<QWidget*>(m_dataFinderButton),
                            static_cast<QWidget*>(m_dataModifiedDate), static_cast<QWidget*>(m_dataClipboardButton),
                            static_cast<QWidget*>(m_dataTerminalButton)})
        enable(widget, container != nullptr);
}

void ViewController::getAuthorization()
{
    if (TWSimulatorDevice::requiresAccessAuthorization()) {
        DXLogInfo("Authorization Ask %@", TWSimulatorDevice::guessBasePath());
        const std::optional<QString> directory = runDirectoryPanel();
        m_authorizationRefused = !directory;
        const std::optional<QByteArray> bookmark =
            directory ? SecurityScopedBookmark::bookmarkDataForPath(*directory) : std::nullopt;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        if (bookmark)
            defaults.setObject(*bookmark, kSimulatorDeviceDirectorySecureBookmark);
        else
            defaults.removeObjectForKey(kSimulatorDeviceDirectorySecureBookmark);
        if (directory)
            defaults.setObject(*directory, kSimulatorDeviceDirectory);
        else
            defaults.removeObjectForKey(kSimulatorDeviceDirectory);
        defaults.synchronize();
    }
    refreshInventory();
}

void ViewController::refreshInventory()
{
    const std::shared_ptr<TWSimulatorOrganizer> organizer = TWAppGlobal::organizer();
    if (!organizer)
        return;
    m_refreshClock.start();
    showStatus(tr("Refreshing the simulator devices…"));
    organizer->refreshAll();
}

void ViewController::showScanResult()
{
    const qint64 elapsed = m_refreshClock.isValid() ? m_refreshClock.elapsed() : -1;
    m_refreshClock.invalidate();
    const QString base = TWSimulatorDevice::basePath();
    if (!FileManager::isReadableDirectory(base)) {
        showStatus(m_authorizationRefused ? tr("Access to the simulator devices directory %1 was not granted").arg(base)
                                          : tr("The simulator devices directory %1 cannot be read").arg(base));
        return;
    }
    const std::shared_ptr<const TWSimulatorOrganizer::DeviceList> devices = m_organizer ? m_organizer->devices() : nullptr;
    std::size_t applications = 0;
    std::size_t packages = 0;
    // Every copy of an application shares its identifier's packages: count them once per identifier.
    QSet<QString> identifiers;
    for (const std::shared_ptr<TWSimulatorDevice>& device : devices ? *devices : TWSimulatorOrganizer::DeviceList()) {
        applications += device->countOfApplications();
        for (std::size_t index = 0; index < device->countOfApplications(); ++index) {
            const std::shared_ptr<TWSimulatorApplication> application = device->applicationAtIndex(index);
            const std::optional<QVariantMap>& info = application->info();
            const std::optional<QString> identifier =
                info ? TWPropertyListValue::stringForKey(*info, QStringLiteral("CFBundleIdentifier")) : std::nullopt;
            if (!identifier || identifiers.contains(*identifier))
                continue;
            identifiers.insert(*identifier);
            packages += application->downloadContainers().value_or(TWSimulatorApplication::DataContainerList()).size();
        }
    }
    QStringList parts = {countText(devices ? devices->size() : 0, tr("device"), tr("devices")),
                         countText(applications, tr("application"), tr("applications")),
                         countText(packages, tr("package"), tr("packages"))};
    if (elapsed >= 0)
        parts << QStringLiteral("%1 s").arg(double(elapsed) / 1000.0, 0, 'f', 2);
    showStatus(parts.join(QStringLiteral(" · ")));
}

void ViewController::showStatus(const QString& text)
{
    if (!m_statusText)
        return;
    m_statusText->setText(text);
    m_statusBar->setAccessibleDescription(text);
}

QString ViewController::statusText() const
{
    return m_statusText ? m_statusText->text() : QString();
}

std::optional<QString> ViewController::runDirectoryPanel()
{
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    options.showsHiddenFiles = true;
    options.prompt = QStringLiteral("Authorize");
    options.message = QStringLiteral("You need to authorize access to the Simulator Devices Directory");
    options.directory = TWSimulatorDevice::guessBasePath();
    return PanelPresenter::shared()->runOpenPanel(options);
}

QString ViewController::filterText() const
{
    return m_deviceFilter ? m_deviceFilter->filterText() : QString();
}

void ViewController::setFilterText(const QString& text)
{
    if (m_filterField && m_filterField->text() != text)
        m_filterField->setText(text);
    if (!m_deviceFilter || text == m_deviceFilter->filterText())
        return;
    {
        // Rows that leave the tables take their selection with them; the stored selection stays.
        const QScopedValueRollback quiet(m_selectingQuietly, true);
        m_deviceFilter->setFilterText(text);
        m_applicationFilter->setFilterText(text);
    }
    reselectFilteredRows();
    updateFilterCount();
}

void ViewController::focusFilter(QObject*)
{
    if (!m_filterField)
        return;
    m_filterField->setFocus(Qt::ShortcutFocusReason);
    m_filterField->selectAll();
}

QString ViewController::filterCountText() const
{
    if (!m_deviceFilter || !m_deviceFilter->isFiltering())
        return {};
    return tr("%1 of %2 devices · %3 of %4 applications")
        .arg(m_deviceFilter->rowCount())
        .arg(m_dataSourceDevices->rowCount())
        .arg(m_applicationFilter->rowCount())
        .arg(m_dataSourceApplications->rowCount());
}

void ViewController::updateFilterCount()
{
    if (m_filterCount)
        m_filterCount->setText(filterCountText());
}

void ViewController::reselectFilteredRows()
{
    if (m_simTableView && m_selectedDeviceUID) {
        const int row = m_deviceFilter->rowForSourceRow(m_dataSourceDevices->rowForDeviceUID(*m_selectedDeviceUID));
        if (row >= 0)
            selectRowQuietly(m_simTableView, row);
    }
    if (m_appTableView && m_selectedApplicationIdentifier) {
        const int row = m_applicationFilter->rowForSourceRow(
            m_dataSourceApplications->rowForApplicationIdentifier(*m_selectedApplicationIdentifier));
        if (row >= 0)
            selectRowQuietly(m_appTableView, row);
    }
}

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

namespace {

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
    showDirectory(*directory, identifier.startsWith(u"application"));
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
    openTerminalIn(*directory);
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
    copyPath(*directory);
    applicationRefresh();
}

void ViewController::showDirectory(const QString& directory, bool reveal)
{
    const std::shared_ptr<Workspace> workspace = Workspace::shared();
    if (reveal ? workspace->revealInFileManager(directory) : workspace->openDirectory(directory))
        return;
    DXLogWarn("No file manager shows %@", directory);
    showStatus(tr("No file manager could be started for %1").arg(directory));
}

void ViewController::openTerminalIn(const QString& directory)
{
    if (Workspace::shared()->openTerminal(directory))
        return;
    DXLogWarn("No terminal opens in %@", directory);
    showStatus(tr("No terminal could be started in %1").arg(directory));
}

void ViewController::copyPath(const QString& directory)
{
    Workspace::shared()->copyToClipboard(directory);
}

const TWDataSourceTable* ViewController::dataSourceOf(const QTableView* table) const
{
    if (!table)
        return nullptr;
    if (table == m_simTableView)
        return m_dataSourceDevices.get();
    if (table == m_appTableView)
        return m_dataSourceApplications.get();
    if (table == m_downloadTableView)
        return m_dataSourceDownload.get();
    return nullptr;
}

std::unique_ptr<QMenu> ViewController::menuForRow(QTableView* table, int row)
{
    const TWDataSourceTable* source = dataSourceOf(table);
    const int sourceRow = modelRow(table, row);
    const std::optional<QString> folder = source ? source->folderAtRow(sourceRow) : std::nullopt;
    if (!folder)
        return nullptr;
    auto menu = std::make_unique<QMenu>(table);
    const auto add = [this, &menu](const QString& title, std::function<void()> action) {
        connect(menu->addAction(title), &QAction::triggered, this, [this, action = std::move(action)] {
            action();
            applicationRefresh();
        });
    };
    const QString directory = *folder;
    add(tr("Open Folder"), [this, directory] { showDirectory(directory, false); });
    if (table == m_appTableView)
        add(tr("Show Bundle"), [this, directory] { showDirectory(directory, true); });
    add(tr("Terminal"), [this, directory] { openTerminalIn(directory); });
    add(tr("Copy Path"), [this, directory] { copyPath(directory); });
    if (table != m_appTableView)
        return menu;

    menu->addSeparator();
    const std::shared_ptr<TWSimulatorApplication> application = m_dataSourceApplications->applicationAtRow(sourceRow);
    const std::shared_ptr<TWSimulatorDataContainer> container = application ? application->dataContainer() : nullptr;
    const QString dataDirectory = container ? container->containerDirectory() : QString();
    if (dataDirectory.isEmpty()) {
        menu->addAction(tr("No Data Container"))->setEnabled(false);
        return menu;
    }
    add(tr("Open Data Container"), [this, dataDirectory] { showDirectory(dataDirectory, false); });
    add(tr("Terminal in Data Container"), [this, dataDirectory] { openTerminalIn(dataDirectory); });
    add(tr("Copy Data Container Path"), [this, dataDirectory] { copyPath(dataDirectory); });
    return menu;
}

void ViewController::openFolderOfRow(QTableView* table, int row)
{
    const TWDataSourceTable* source = dataSourceOf(table);
    const std::optional<QString> folder = source ? source->folderAtRow(modelRow(table, row)) : std::nullopt;
    if (!folder)
        return;
    showDirectory(*folder, false);
    applicationRefresh();
}

bool ViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_filterField && key->key() == Qt::Key_Escape && !m_filterField->text().isEmpty()) {
        m_filterField->clear();
        return true;
    }
    auto* table = qobject_cast<QTableView*>(watched);
    if (table && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        if (table->currentIndex().isValid()) {
            openFolderOfRow(table, table->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewController::showHelp(QObject*)
{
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

void ViewController::closeHelp(QObject*)
{
    if (m_helpWindow)
        m_helpWindow->close();
}

void ViewController::viewDidAppear()
{
    queue(&ViewController::getAuthorization);
}

void ViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        viewDidAppear();
}

void ViewController::queue(void (ViewController::*operation)())
{
    MainThread::perform([controller = QPointer<ViewController>(this), operation] {
        if (controller)
            (controller.data()->*operation)();
    });
}

void ViewController::reloadDeviceTable()
{
    m_dataSourceDevices->reloadData();
    updateFilterCount();
    if (!m_simTableView || !m_selectedDeviceUID)
        return;
    const int row = m_deviceFilter->rowForSourceRow(m_dataSourceDevices->rowForDeviceUID(*m_selectedDeviceUID));
    if (row >= 0)
        selectRowQuietly(m_simTableView, row);
}

void ViewController::reloadApplicationTable()
{
    // The table shows the device as the latest scan found it, not the copy it was first given.
    if (const std::shared_ptr<TWSimulatorDevice>& shown = m_dataSourceApplications->device(); shown && m_organizer)
        m_dataSourceApplications->followRescan(m_organizer->deviceForUID(shown->deviceUID()));
    m_dataSourceApplications->reloadData();
    updateFilterCount();
    if (!m_appTableView || !m_selectedApplicationIdentifier)
        return;
    const int row = m_applicationFilter->rowForSourceRow(
        m_dataSourceApplications->rowForApplicationIdentifier(*m_selectedApplicationIdentifier));
    if (row >= 0)
        selectRowQuietly(m_appTableView, row);
}

void ViewController::reloadDownloadTable()
{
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
    const QScopedValueRollback quiet(m_selectingQuietly, true);
    const QModelIndex index = table->model()->index(row, 0);
    table->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
