#pragma once

#include "WindowOutlets.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AppPreferencesViewController;
class DatabaseWindow;
class DataActions;
class DetailPresenter;
class FolderActions;
class HelpViewController;
class LayoutMemory;
class QMenu;
class QTableView;
class RowActions;
class SelectionChain;
class StatusPresenter;
class TablePlaceholder;
class TWAppContext;
class TWDataSourceApplications;
class TWDataSourceDevices;
class TWDataSourceDownloads;
class TWSimulatorAppGroup;
class TWSimulatorApplication;
class TWSimulatorDataContainer;
class TWSimulatorDevice;
class TWSimulatorOrganizer;

// The main window's controller: it wires the window's parts together and
// answers the window's commands.
//
// A refresh runs: refresh command → the organizer scans on the worker thread
// → kNotifyOrganizerListChanged on the main thread → organizerChanged queues
// the device and application table reloads (each changes only the rows that
// changed), brings the download table to the rescan the same way and queues
// syncData → every detail field and button is brought up to date.
// A click runs: table selection → the table's notification → the selection
// chain takes the row's object and keeps its identifier → queued syncData →
// synced(). Table reloads and syncData are always queued onto the main thread.
//
// The parts, each in its own class: the selection chain (what is chosen, the
// three table models and the filter), the detail presenter (fields and
// buttons), the folder actions, the row actions (context menus, double-click,
// Return, drag) and the status presenter (a refresh running, its result, what
// could not be done). The controller is handed its start-up context before the
// layout's loader calls viewDidLoad; the organizer is taken from it at the
// first list change, as start-up creates it after the window.
class ViewController : public QWidget {
    Q_OBJECT

public:
    explicit ViewController(QWidget* parent = nullptr);
    ~ViewController() override;

    // The start-up context; set once, before viewDidLoad.
    void setContext(TWAppContext& context);
    // The layout's loader calls this once, after the layout's widgets exist.
    virtual void viewDidLoad();

    std::shared_ptr<TWSimulatorOrganizer> organizer() const;
    TWDataSourceDevices* dataSourceDevices() const;
    TWDataSourceApplications* dataSourceApplications() const;
    TWDataSourceDownloads* dataSourceDownload() const;
    const std::optional<QString>& selectedDeviceUID() const;
    const std::optional<QString>& selectedApplicationIdentifier() const;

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
    // Opens the preferences viewer on the application's data container; nothing without one.
    void showPreferencesOf(const std::shared_ptr<TWSimulatorApplication>& application);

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
    // The preferences viewer of the selected application; one at a time, deleted when it closes.
    void showAppPreferences(QObject* sender);
    AppPreferencesViewController* appPreferencesWindow() const;
    // The database viewer on the selected application's data container; one at a time.
    void inspectDatabase(QObject* sender);
    void inspectDatabaseIn(const QString& containerDirectory, const QString& title);
    DatabaseWindow* databaseWindow() const;
    // The Data menu's commands on the selected application.
    void saveData(QObject* sender);
    void loadData(QObject* sender);
    void resetData(QObject* sender);
    DataActions* dataActions() const { return m_dataActions.get(); }

signals:
    // Every detail field and button shows the current selection (the end of syncData).
    void synced();

protected:
    virtual void viewDidAppear();
    void showEvent(QShowEvent* event) override;
    // Escape in the filter field clears it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The start-up context; null until setContext.
    TWAppContext* context() const { return m_context; }

private:
    void observeNotifications();
    void connectButtons();
    void configureTables();
    void configurePlaceholders();
    void configureFilter();
    void configureAppGroups();
    // The Folders menu's quick folders, filled for the selected application as the menu opens.
    void configureQuickFolders();
    void fillQuickFolders(QMenu& menu);
    void nameSplitterHandles();
    void updateFilterCount();
    void showScanResult();

    // Runs the operation in a later pass of the main event loop, unless this controller is gone by then.
    void queue(void (ViewController::*operation)());
    void reloadDeviceTable();
    void reloadApplicationTable();
    void reloadDownloadTable();
    void giveTheDetailsTheirHeight();

    TWAppContext* m_context = nullptr;
    WindowOutlets m_outlets;
    std::unique_ptr<StatusPresenter> m_status;
    std::unique_ptr<FolderActions> m_folderActions;
    std::unique_ptr<SelectionChain> m_selection;
    std::unique_ptr<DetailPresenter> m_details;
    std::unique_ptr<RowActions> m_rowActions;
    std::unique_ptr<DataActions> m_dataActions;
    std::unique_ptr<LayoutMemory> m_layoutMemory;
    std::vector<std::unique_ptr<TablePlaceholder>> m_placeholders;
    QPointer<HelpViewController> m_helpWindow;
    QPointer<AppPreferencesViewController> m_appPreferencesWindow;
    QPointer<DatabaseWindow> m_databaseWindow;

    // Whether the splitters show the user's arrangement or the first one was made.
    bool m_layoutArranged = false;
    QTimer m_scanResultTimer;
    bool m_authorizationRefused = false;
};
