#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HelpViewController;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTableView;
class TWDataSourceApplications;
class TWDataSourceDevices;
class TWDataSourceDownloads;
class TWDataSourceFilter;
class TWDataSourceTable;
class TWSimulatorAppGroup;
class TWSimulatorApplication;
class TWSimulatorDataContainer;
class TWSimulatorDevice;
class TWSimulatorOrganizer;

// The main window's controller.
//
// A refresh runs: refresh command → the organizer scans on the worker thread
// → kNotifyOrganizerListChanged on the main thread → organizerChanged queues
// the device and application table reloads → applicationRefresh queues
// syncData → every detail field and button is brought up to date.
// A click runs: table selection → the table's notification → the handler
// asks the model that drew the row for its object (through the filter in
// front of the device and application tables) and stores the device UID or
// application identifier → queued syncData → synced().
//
// The selection is kept as two strings and resolved against the current
// inventory on every use, so a rescan that replaces every model object keeps
// it; so is the chosen app group of the application (the area word "group"
// of the folder actions), by its identifier. Table reloads and syncData are always queued onto the main thread.
// The filter field narrows the device and application tables; the status bar
// of the window shows a refresh running, its result, and what could not be
// done (an unreadable devices directory, a refused authorization, a file
// manager or terminal that did not start). Every row has a context menu with
// its folder actions, opens its folder on a double-click or Return, and can
// be dragged out as its folder.
//
// The widgets belong to the window layout; the controller finds them under
// their outlet names once the layout is loaded (viewDidLoad) and holds them
// weakly. A layout that lacks some of them (the preferences) simply leaves
// those outlets empty.
class ViewController : public QWidget {
    Q_OBJECT

public:
    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    // The layout's loader calls this once, after the layout's widgets exist.
    virtual void viewDidLoad();

    std::shared_ptr<TWSimulatorOrganizer> organizer() const { return m_organizer; }
    TWDataSourceDevices* dataSourceDevices() const { return m_dataSourceDevices.get(); }
    TWDataSourceApplications* dataSourceApplications() const { return m_dataSourceApplications.get(); }
    TWDataSourceDownloads* dataSourceDownload() const { return m_dataSourceDownload.get(); }
    const std::optional<QString>& selectedDeviceUID() const { return m_selectedDeviceUID; }
    const std::optional<QString>& selectedApplicationIdentifier() const { return m_selectedApplicationIdentifier; }

    std::shared_ptr<TWSimulatorDevice> selectedDevice() const;
    std::shared_ptr<TWSimulatorApplication> selectedApplication() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDataContainer() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDownloadDataContainer() const;
    // The chosen app group of the selected application: the one last chosen when the application
    // has it (kept by identifier, so it survives a rescan), otherwise its first; none without groups.
    std::shared_ptr<const TWSimulatorAppGroup> selectedAppGroup() const;

    void organizerChanged();
    void deviceChanged();
    void applicationChanged();
    void downloadChanged();
    void applicationRefresh();
    void syncData();

    // Asks for the devices directory when it cannot be read, then rescans.
    void getAuthorization();
    // A rescan on the worker thread, shown as running in the status bar until its result arrives.
    void refreshInventory();

    // The filter of the device and application tables (the filter field's text).
    QString filterText() const;
    void setFilterText(const QString& text);
    // "2 of 3 devices · 1 of 2 applications" while a filter narrows the tables, else empty.
    QString filterCountText() const;
    // The status bar's current text.
    QString statusText() const;

    // The context menu of a table's row (the row as the table shows it): the row's folder
    // actions; null for a row that is not there. The caller owns the menu.
    std::unique_ptr<QMenu> menuForRow(QTableView* table, int row);
    // Opens the folder of a table's row in the file manager (double-click, Return).
    void openFolderOfRow(QTableView* table, int row);

    // The directory the identifier's area word ("data", "device", "application",
    // "download", "group") names in the current selection; absent when there is none.
    std::optional<QString> directoryPathForIdenfier(const QString& identifier) const;
    // The folder menu commands: the object is the action identifier.
    void executeAction(const QVariant& identifier);
    // The folder actions, from a button carrying its identifier or from the identifier itself.
    void openInFinder(const QObject* sender);
    void openInFinder(const QString& identifier);
    void openInTerminal(const QObject* sender);
    void openInTerminal(const QString& identifier);
    void copyToClipboard(const QObject* sender);
    void copyToClipboard(const QString& identifier);

public slots:
    // The help window, deleted when it closes; showing it again loads a fresh one.
    void showHelp(QObject* sender);
    void closeHelp(QObject* sender);
    HelpViewController* helpWindow() const;
    // The filter menu command: focuses the filter field with its text selected.
    void focusFilter(QObject* sender);

signals:
    // Every detail field and button shows the current selection (the end of syncData).
    void synced();

protected:
    virtual void viewDidAppear();
    void showEvent(QShowEvent* event) override;
    // Return on a table opens its row's folder; Escape in the filter field clears it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The open panel that asks for the simulator devices directory; the chosen path, absent when cancelled.
    static std::optional<QString> runDirectoryPanel();

private:
    void connectOutlets();
    void observeNotifications();
    void connectSelection(QTableView* table, std::function<void()> selectionDidChange);
    void connectButtons();
    void configureTables();
    void configureFilter();
    void configureAppGroups();
    void configureRowActions(QTableView* table);
    void nameSplitterHandles();

    // The model behind one of the three tables; null for another table.
    const TWDataSourceTable* dataSourceOf(const QTableView* table) const;
    // The row of the table's model behind a row the table shows; -1 when there is none.
    static int modelRow(const QTableView* table, int row);
    // The model row of the table's selected row; -1 without a selection.
    static int selectedModelRow(const QTableView* table);
    void reselectFilteredRows();
    void updateFilterCount();

    // The three ways into a directory; a failure is logged and shown in the status bar.
    void showDirectory(const QString& directory, bool reveal);
    void openTerminalIn(const QString& directory);
    void copyPath(const QString& directory);
    void showStatus(const QString& text);
    void showScanResult();

    // Runs the operation in a later pass of the main event loop, unless this controller is gone by then.
    void queue(void (ViewController::*operation)());
    void reloadDeviceTable();
    void reloadApplicationTable();
    void reloadDownloadTable();
    void followRescannedDownloads();
    // Selects a row without announcing it: the stored selection already says what it shows.
    void selectRowQuietly(QTableView* table, int row);

    void syncDevice(const std::shared_ptr<TWSimulatorDevice>& device);
    void syncApplication(const std::shared_ptr<TWSimulatorApplication>& application);
    void syncAppGroups(const std::shared_ptr<TWSimulatorApplication>& application);
    // The group choice lists the groups by identifier, or the placeholder when there are none.
    void fillAppGroupChoice(const std::vector<std::shared_ptr<const TWSimulatorAppGroup>>& groups);
    void syncDataContainer(const std::shared_ptr<TWSimulatorDataContainer>& container);

    std::shared_ptr<TWSimulatorOrganizer> m_organizer;

    QPointer<QTableView> m_simTableView;
    QPointer<QTableView> m_appTableView;
    QPointer<QLabel> m_appIcon;
    QPointer<QLineEdit> m_appName;
    QPointer<QLineEdit> m_appVersion;
    QPointer<QLineEdit> m_appBuild;
    QPointer<QLineEdit> m_appIdentifier;
    QPointer<QLineEdit> m_appUUID;
    QPointer<QLineEdit> m_dataModifiedDate;
    QPointer<QLineEdit> m_dataUUID;
    QPointer<QLineEdit> m_deviceType;
    QPointer<QLineEdit> m_deviceVersion;
    QPointer<QLineEdit> m_deviceUUID;
    QPointer<QTableView> m_downloadTableView;
    QPointer<QAbstractButton> m_deviceTerminalButton;
    QPointer<QAbstractButton> m_deviceFinderButton;
    QPointer<QAbstractButton> m_deviceClipboardButton;
    QPointer<QAbstractButton> m_appTerminalButton;
    QPointer<QAbstractButton> m_appFinderButton;
    QPointer<QAbstractButton> m_appClipboardButton;
    QPointer<QAbstractButton> m_dataTerminalButton;
    QPointer<QAbstractButton> m_dataFinderButton;
    QPointer<QAbstractButton> m_dataClipboardButton;
    QPointer<QAbstractButton> m_downloadTerminalButton;
    QPointer<QAbstractButton> m_downloadClipboardButton;
    QPointer<QAbstractButton> m_downloadFinderButton;
    QPointer<QComboBox> m_appGroups;
    QPointer<QAbstractButton> m_groupFinderButton;
    QPointer<QAbstractButton> m_groupTerminalButton;
    QPointer<QAbstractButton> m_groupClipboardButton;
    QPointer<QLineEdit> m_filterField;
    QPointer<QLabel> m_filterCount;
    QPointer<QStatusBar> m_statusBar;
    QPointer<QLabel> m_statusText;

    std::unique_ptr<TWDataSourceDevices> m_dataSourceDevices;
    std::unique_ptr<TWDataSourceApplications> m_dataSourceApplications;
    std::unique_ptr<TWDataSourceDownloads> m_dataSourceDownload;
    std::unique_ptr<TWDataSourceFilter> m_deviceFilter;
    std::unique_ptr<TWDataSourceFilter> m_applicationFilter;
    QPointer<HelpViewController> m_helpWindow;

    std::optional<QString> m_selectedDeviceUID;
    std::optional<QString> m_selectedApplicationIdentifier;
    std::optional<QString> m_selectedAppGroupIdentifier;

    QList<QMetaObject::Connection> m_selectionConnections;
    bool m_selectingQuietly = false;
    // Runs from a refresh this window asked for to its result.
    QElapsedTimer m_refreshClock;
    QTimer m_scanResultTimer;
    bool m_authorizationRefused = false;
};
