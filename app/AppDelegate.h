#pragma once

#include "RemoteReporting.h"
#include "TWAppContext.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

enum class MenuTag : int;
class PreferenceViewController;
class QAction;
class QMessageBox;
class QMenuBar;
class QueuedCallThread;
class TWSimulatorOrganizer;
class ViewController;

// The root of the running program: it owns the start-up context (the
// locations, the run's access grant, the worker thread and the one organizer,
// built on that worker and following the disk), hands it to the windows, owns
// the preferences window while it is open, and answers the menu commands.
//
// Menu items name their command in the property "selector" and their variant
// in the integer property "tag". A command goes to the main window's
// controller when it has a slot of that name taking the sender, otherwise to
// this delegate.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(TWLocations locations, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Start-up: the banner, the worker thread, the stored access grant, the organizer.
    void applicationDidFinishLaunching();
    void setupWorkerThread();

    // What the windows are handed when they are made.
    TWAppContext& context() { return m_context; }
    QueuedCallThread* worker() const { return m_context.worker(); }
    const std::shared_ptr<TWSimulatorOrganizer>& organizer() const { return m_context.organizer(); }

    // The main window's controller, as the window layout links it; null once it is gone.
    ViewController* viewController() const;
    void setViewController(ViewController* viewController);
    // The preferences window while it is open; it deletes itself when closed.
    PreferenceViewController* preferenceWindow() const;
    // The About window while it is open; it deletes itself when closed.
    QMessageBox* aboutWindow() const;
    // The About window's text: version, build and where the log is.
    static QString aboutText();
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
    // Stores the state of the sender's check mark as kBootedDevicesFirst and rescans.
    void toggleBootedDevicesFirst(QObject* sender);
    void showAbout(QObject* sender);

private:
    // Whether the selection names the directory of a folder tag.
    bool selectionResolves(MenuTag tag) const;

    TWAppContext m_context;
    QPointer<ViewController> m_viewController;
    QPointer<PreferenceViewController> m_preferenceWindow;
    QPointer<QMessageBox> m_aboutWindow;
    std::shared_ptr<RemoteReporting> m_remoteReporting = RemoteReporting::create();
    QList<QPointer<QAction>> m_menuItems;
    QTimer m_validationTimer;
};
