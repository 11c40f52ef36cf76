#pragma once

#include "RemoteReporting.h"
#include "TWApplicationDelegate.h"
#include "TWDeviceAccess.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class PreferenceViewController;
class QAction;
class QMenuBar;
class QueuedCallThread;
class TWSimulatorOrganizer;
class ViewController;

// The root of the running program: it owns the worker thread, the run's
// access grant, the one organizer (built on that worker and the user's device
// sets, following the disk) and the preferences window while it is open, and
// answers the menu commands.
//
// Menu items name their command in the property "selector" and their variant
// in the integer property "tag". A command goes to the main window's
// controller when it has a slot of that name taking the sender, otherwise to
// this delegate.
class AppDelegate : public QObject, public TWApplicationDelegate {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // Start-up: the banner, the worker thread, the stored access grant, the organizer.
    void applicationDidFinishLaunching();
    void setupWorkerThread();

    QueuedCallThread* worker() const override { return m_worker.get(); }
    std::shared_ptr<TWSimulatorOrganizer> organizer() const override { return m_organizer; }
    TWDeviceAccess* deviceAccess() const override { return &m_deviceAccess; }

    // The main window's controller, as the window layout links it; null once it is gone.
    ViewController* viewController() const;
    void setViewController(ViewController* viewController);
    PreferenceViewController* preferenceWindow() const { return m_preferenceWindow.get(); }
    // The version check and the bug report while they are in flight.
    const RemoteDownload* remoteVersion() const { return m_remoteReporting->remoteVersion(); }
    const RemoteDownload* remoteBugReport() const { return m_remoteReporting->remoteBugReport(); }

    // Sends each menu item's command when it is chosen, and validates the items
    // when a menu opens and whenever the selection may have changed.
    void connectMenuBar(QMenuBar* menuBar);
    bool validateMenuItem(const QAction* item) const;
    void validateMenuItems();
    // Delivers the item's command to its target; false when nobody answers it.
    bool sendAction(QAction* item);

    // Whether the main window is on screen.
    bool hasMainWindow() const;

public slots:
    void openFinder(QObject* sender);
    void copyClipBoard(QObject* sender);
    void refreshAll(QObject* sender);
    void showWindow(QObject* sender);
    void showPreferences(QObject* sender);
    void closePreferences(QObject* sender);
    void onlineHelp(QObject* sender);
    void terminate(QObject* sender);

private:
    // Whether the selection names the directory of a folder tag (1 to 4).
    bool selectionResolves(int tag) const;

    std::unique_ptr<QueuedCallThread> m_worker;
    // Asked through a const accessor by TWAppGlobal; answering changes its once-per-run state.
    mutable TWDeviceAccess m_deviceAccess;
    std::shared_ptr<TWSimulatorOrganizer> m_organizer;
    QPointer<ViewController> m_viewController;
    std::unique_ptr<PreferenceViewController> m_preferenceWindow;
    std::shared_ptr<RemoteReporting> m_remoteReporting = RemoteReporting::create();
    QList<QPointer<QAction>> m_menuItems;
    QTimer m_validationTimer;
};
