#pragma once

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HelpViewController;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QTableView;
class TWDataSourceApplications;
class TWDataSourceDevices;
class TWDataSourceDownloads;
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
// stores the device UID or application identifier → queued syncData.
//
// The selection is kept as two strings and resolved against the current
// inventory on every use, so a rescan that replaces every model object keeps
// it. Table reloads and syncData are always queued onto the main thread.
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
    const std::optional<QString>& selectedDeviceUID() const { return m_selectedDeviceUID; }
    const std::optional<QString>& selectedApplicationIdentifier() const { return m_selectedApplicationIdentifier; }

    std::shared_ptr<TWSimulatorDevice> selectedDevice() const;
    std::shared_ptr<TWSimulatorApplication> selectedApplication() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDataContainer() const;
    std::shared_ptr<TWSimulatorDataContainer> selectedDownloadDataContainer() const;

    void organizerChanged();
    void deviceChanged();
    void applicationChanged();
    void downloadChanged();
    void applicationRefresh();
    void syncData();

    // Asks for the devices directory when it cannot be read, then rescans.
    void getAuthorization();

    // The directory the identifier's area word ("data", "device", "application",
    // "download") names in the current selection; absent when there is none.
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
    // The help window, owned while open; showing it again loads a fresh one.
    void showHelp(QObject* sender);
    void closeHelp(QObject* sender);
    HelpViewController* helpWindow() const { return m_helpWindow.get(); }

signals:
    // Every detail field and button shows the current selection (the end of syncData).
    void synced();

protected:
    virtual void viewDidAppear();
    void showEvent(QShowEvent* event) override;

    // The open panel that asks for the simulator devices directory; the chosen path, absent when cancelled.
    static std::optional<QString> runDirectoryPanel();

private:
    void connectOutlets();
    void observeNotifications();
    void connectSelection(QTableView* table, std::function<void()> selectionDidChange);
    void connectButtons();
    void configureTables();

    // Runs the operation in a later pass of the main event loop, unless this controller is gone by then.
    void queue(void (ViewController::*operation)());
    void reloadDeviceTable();
    void reloadApplicationTable();
    void reloadDownloadTable();
    // Selects a row without announcing it: the stored selection already says what it shows.
    void selectRowQuietly(QTableView* table, int row);

    void syncDevice(const std::shared_ptr<TWSimulatorDevice>& device);
    void syncApplication(const std::shared_ptr<TWSimulatorApplication>& application);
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

    std::unique_ptr<TWDataSourceDevices> m_dataSourceDevices;
    std::unique_ptr<TWDataSourceApplications> m_dataSourceApplications;
    std::unique_ptr<TWDataSourceDownloads> m_dataSourceDownload;
    std::unique_ptr<HelpViewController> m_helpWindow;

    std::optional<QString> m_selectedDeviceUID;
    std::optional<QString> m_selectedApplicationIdentifier;

    QList<QMetaObject::Connection> m_selectionConnections;
    bool m_selectingQuietly = false;
};
