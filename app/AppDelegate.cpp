/*
 * Starts the program, routes menu commands and keeps menu items enabled or disabled to match the
 * selection. A chosen item goes through sendAction, which looks up a slot by the name stored on
 * the item, so items and handlers are tied together by text and not by the compiler. The folder
 * commands post a notification for others to act on. Selection changes reach the items through a
 * zero-length timer. Start-up has a fixed order: worker thread, recovery, access grant, organizer,
 * then the version check.
 */
#include "AppDelegate.h"

#include "MenuTag.h"
#include "PreferenceViewController.h"
#include "TWDataRecovery.h"
#include "TWNotifications.h"
#include "TWSimulatorOrganizer.h"
#include "ViewController.h"

#include "Bundle.h"
#include "DXLCLLogFile.h"
#include "FileNameCodec.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "ServerAddress.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QAction>
#include <QHash>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The folder a menu item's tag names, as the area word of an action identifier.
QString areaForTag(MenuTag tag)
{
    // An empty word marks a tag that names no folder; validation and the two folder commands test
    // for that instead of listing the tags again. A new folder tag needs a case here and one in
    // selectionResolves, whose default answers false and would leave the item disabled.
    switch (tag) {
    case MenuTag::DeviceFolder:
        return QStringLiteral("device");
    case MenuTag::ApplicationBundle:
        return QStringLiteral("application");
    case MenuTag::DataContainer:
        return QStringLiteral("data");
    case MenuTag::DownloadedPackage:
        return QStringLiteral("download");
    default:
        return {};
    }
}

MenuTag tagOf(const QObject* item)
{
    // An item without the property yields 0, since an invalid QVariant converts to 0.
    return item ? static_cast<MenuTag>(item->property("tag").toInt()) : MenuTag::None;
}

// Calls the target's slot "selector(QObject*)" with the sender; false when it has none.
bool invokeAction(QObject* target, const QByteArray& selector, QObject* sender)
{
    if (!target || selector.isEmpty())
        return false;
    const QMetaObject* meta = target->metaObject();
    // The lookup is by exact signature, for example "showAbout(QObject*)". A method that is not
    // declared as a slot, or that takes other parameters, is not found, and the command counts as
    // unanswered.
    const int index = meta->indexOfSlot(QByteArray(selector + "(QObject*)").constData());
    if (index < 0)
        return false;
    // The direct connection runs the slot before invoke returns. The result tells that the call
    // was made, not that the command achieved anything.
    return meta->method(index).invoke(target, Qt::DirectConnection, Q_ARG(QObject*, sender));
}

}

AppDelegate::AppDelegate(TWLocations locations, QObject* parent)
    : QObject(parent)
    , m_context(std::move(locations))
{
}

AppDelegate::~AppDelegate()
{
    // The destructor body runs before the members are destroyed, so the preferences window, which
    // was given m_context, goes while that still exists. For a window already gone the pointer is
    // null and delete does nothing.
    delete m_preferenceWindow.data();
    delete m_aboutWindow.data();
}

void AppDelegate::applicationDidFinishLaunching()
{
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    DXLogInfo("============= %@ %@ =================", bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")),
              bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")));
    // Must come before the recovery task, which is queued on this worker.
    setupWorkerThread();
    // Queued first, so that what an interrupted save, load or reset left is put right before any scan reads it.
    m_context.worker()->perform([locations = m_context.locations()] { TWDataRecovery::recover(locations); });
    // The grant's first question resolves the stored bookmark and starts using it, before anything scans.
    m_context.deviceAccess().requiresAccessAuthorization();
    m_context.createOrganizer();
    m_context.organizer()->setFollowsDisk(true);
    m_remoteReporting->checkVersion();
}

void AppDelegate::setupWorkerThread()
{
    m_context.setupWorkerThread();
}

ViewController* AppDelegate::viewController() const
{
    return m_viewController;
}

void AppDelegate::setViewController(ViewController* viewController)
{
    m_viewController = viewController;
}

PreferenceViewController* AppDelegate::preferenceWindow() const
{
    return m_preferenceWindow;
}

void AppDelegate::connectMenuBar(QMenuBar* menuBar)
{
    // The search is recursive, so items of nested submenus are wired too.
    const QList<QMenu*> menus = menuBar->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        connect(menu, &QMenu::aboutToShow, this, &AppDelegate::validateMenuItems);
        for (QAction* item : menu->actions()) {
            const QByteArray selector = item->property("selector").toByteArray();
            // Items without a selector are neither connected nor validated.
            if (selector.isEmpty())
                continue;
            if (selector == "toggleBootedDevicesFirst")
                item->setChecked(TWSimulatorOrganizer::listsBootedDevicesFirst());
            m_menuItems << item;
            connect(item, &QAction::triggered, this, [this, item] { sendAction(item); });
        }
    }
    // Items with a key equivalent must be current even while no menu is open.
    // One validation follows a burst of selection changes, in a pass of its own
    // after the window's updates.
    m_validationTimer.setSingleShot(true);
    // With an interval of 0 the timer fires once control is back in the event loop; starting it
    // again before that does not add a second timeout.
    m_validationTimer.setInterval(0);
    connect(&m_validationTimer, &QTimer::timeout, this, &AppDelegate::validateMenuItems);
    NotificationCenter* center = NotificationCenter::defaultCenter();
    for (const QString& name : {kNotifyOrganizerListChanged, kNotifyDeviceChanged, kNotifyApplicationChanged, NotifyDownloadChanged})
        center->addObserver(this, name, [this](const QVariant&) { m_validationTimer.start(); });
    validateMenuItems();
}

bool AppDelegate::validateMenuItem(const QAction* item) const
{
    const MenuTag tag = tagOf(item);
    // The item that brings the window back is enabled while the window is hidden, minimised or
    // gone.
    if (tag == MenuTag::MainWindow)
        return !hasMainWindow();
    if (tag == MenuTag::ApplicationPreferences)
        return m_viewController && m_viewController->selectedDataContainer();
    // Other tags without a folder have nothing to resolve and stay enabled.
    if (areaForTag(tag).isEmpty())
        return true;
    return selectionResolves(tag);
}

void AppDelegate::validateMenuItems()
{
    // Each folder tag is answered once per pass: the data container's answer is a lookup on disk.
    QHash<MenuTag, bool> folders;
    for (const QPointer<QAction>& item : std::as_const(m_menuItems)) {
        if (!item)
            continue;
        const MenuTag tag = tagOf(item);
        if (areaForTag(tag).isEmpty()) {
            item->setEnabled(validateMenuItem(item));
            continue;
        }
        // With two items for one folder, say one to open it and one to copy its path, the first
        // fills the entry and the second reads it. The hash lives for a single call, so the next
        // pass asks again.
        if (!folders.contains(tag))
            folders.insert(tag, selectionResolves(tag));
        item->setEnabled(folders.value(tag));
    }
}

bool AppDelegate::selectionResolves(MenuTag tag) const
{
    const ViewController* controller = m_viewController;
    if (!controller)
        return false;
    switch (tag) {
    case MenuTag::DeviceFolder:
        return controller->selectedDevice() != nullptr;
    case MenuTag::ApplicationBundle:
        return controller->selectedApplication() != nullptr;
    case MenuTag::DataContainer:
        return controller->selectedDataContainer() != nullptr;
    case MenuTag::DownloadedPackage:
        return controller->selectedDownloadDataContainer() != nullptr;
    default:
        return false;
    }
}

bool AppDelegate::sendAction(QAction* item)
{
    const QByteArray selector = item->property("selector").toByteArray();
    // This delegate is tried when the controller is gone or has no such slot; a slot of the same
    // name in the controller therefore hides the one here.
    return invokeAction(m_viewController, selector, item) || invokeAction(this, selector, item);
}

bool AppDelegate::hasMainWindow() const
{
    const QWidget* window = m_viewController ? m_viewController->window() : nullptr;
    // Qt still counts a minimised window as visible, so it is ruled out separately; that lets
    // showWindow restore it.
    return window && window->isVisible() && !window->isMinimized();
}

void AppDelegate::openFinder(QObject* sender)
{
    const QString area = areaForTag(tagOf(sender));
    // The identifier is the area word and the verb run together: DeviceFolder posts
    // "devicefinder". Receivers must match that spelling.
    if (!area.isEmpty())
        NotificationCenter::defaultCenter()->postNotificationName(kExecuteAction, area + QStringLiteral("finder"));
}

void AppDelegate::copyClipBoard(QObject* sender)
{
    const QString area = areaForTag(tagOf(sender));
    // Built the same way: DataContainer posts "dataclipboard".
    if (!area.isEmpty())
        NotificationCenter::defaultCenter()->postNotificationName(kExecuteAction, area + QStringLiteral("clipboard"));
}

// The sender is not used, which is why toggleBootedDevicesFirst can pass null.
void AppDelegate::refreshAll(QObject*)
{
    // Through the main window when there is one, so that its status bar follows the refresh.
    if (m_viewController)
        m_viewController->refreshInventory();
    else if (organizer())
        organizer()->refreshAll();
}

void AppDelegate::showWindow(QObject*)
{
    if (hasMainWindow())
        return;
    // The program's windows in the order they were made: the main window first.
    QList<QWidget*> windows;
    if (m_viewController)
        windows << m_viewController->window();
    if (m_preferenceWindow)
        windows << m_preferenceWindow.data();
    if (windows.isEmpty())
        return;
    // This is the main window whenever its controller exists, even if the preferences window is
    // the one on screen.
    QWidget* window = windows.first();
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void AppDelegate::showPreferences(QObject*)
{
    // An open window is discarded and built anew, unlike the About window, which is reused.
    // Deleting it clears the QPointer, and with no window open this does nothing.
    delete m_preferenceWindow.data();
    m_preferenceWindow = new PreferenceViewController(m_context);
    m_preferenceWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_preferenceWindow->show();
    m_preferenceWindow->raise();
    m_preferenceWindow->activateWindow();
}

void AppDelegate::closePreferences(QObject*)
{
    // WA_DeleteOnClose deletes the window later, from the event loop, so the pointer may still be
    // set right after this call.
    if (m_preferenceWindow)
        m_preferenceWindow->close();
}

void AppDelegate::onlineHelp(QObject* sender)
{
    // Two commands share this slot and are told apart by tag; a sender with another tag is
    // ignored.
    if (tagOf(sender) == MenuTag::OnlineHelp) {
        QUrl page(ServerAddress::urlForPath(QStringLiteral("/tarnwick/apphelp.php")));
        page.setQuery(QStringLiteral("app=1"));
        Workspace::shared()->openURL(page);
    } else if (tagOf(sender) == MenuTag::BugReport) {
        m_remoteReporting->bugReport();
    }
}

void AppDelegate::terminate(QObject*)
{
    QCoreApplication::quit();
}

void AppDelegate::toggleBootedDevicesFirst(QObject* sender)
{
    const auto* item = qobject_cast<const QAction*>(sender);
    if (!item)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Qt flips the check mark before it emits triggered, so isChecked() is already the new state.
    // It is stored before the rescan is asked for.
    defaults.setObject(item->isChecked(), kBootedDevicesFirst);
    defaults.synchronize();
    refreshAll(nullptr);
}

QMessageBox* AppDelegate::aboutWindow() const
{
    return m_aboutWindow;
}

QString AppDelegate::aboutText()
{
    const std::shared_ptr<const Bundle> bundle = Bundle::mainBundle();
    const QString version = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString build = bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion")).toString();
    // The three-argument form fills the places in one pass, so a "%1" that happens to occur in the
    // path is not replaced in turn.
    return tr("Version %1 (build %2)\n\nThe log is written to %3")
        .arg(version, build, FileNameCodec::displayText(DXLCLLogFile::path().value_or(tr("no file"))));
}

void AppDelegate::showAbout(QObject*)
{
    // A window still open is brought forward with the text it was made with; once it has closed,
    // the next call builds a new one.
    if (!m_aboutWindow) {
        m_aboutWindow = new QMessageBox(QMessageBox::Information, tr("About Tarnwick"), tr("Tarnwick"), QMessageBox::Close);
        m_aboutWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_aboutWindow->setInformativeText(aboutText());
        m_aboutWindow->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    m_aboutWindow->show();
    m_aboutWindow->raise();
    m_aboutWindow->activateWindow();
}
