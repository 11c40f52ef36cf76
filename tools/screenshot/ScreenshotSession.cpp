/*
 * Walks a window through a scene in timed steps on the event loop, then saves a picture and ends
 * the application. The first list notification starts the chain: selectDevice(),
 * selectApplication(), a step that opens the menu or viewer, and capture(). Each step schedules
 * the next after a pause, so the window can repaint and load in between. The window is held by a
 * QPointer and checked again in the steps, since it may be gone after a pause.
 */
#include "ScreenshotSession.h"

#include "TWNotifications.h"

#include "Bundle.h"
#include "NotificationCenter.h"

#include "AppPreferencesViewController.h"
#include "DatabaseWindow.h"
#include "ViewController.h"

#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for the queued reloads, the details and the icons to be painted.
constexpr int kSettleMilliseconds = 400;
// A scan that never reports still gets its picture, of whatever is shown.
constexpr int kGiveUpMilliseconds = 30000;

}

ScreenshotSession::ScreenshotSession(QWidget* window, Scene scene, QString path, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_scene(std::move(scene))
    , m_path(std::move(path))
{
    // Only the first notification counts; a later one would start a second chain. From here the
    // picture takes four pauses, 1600 ms, or 2800 ms with a viewer.
    NotificationCenter::defaultCenter()->addObserver(this, kNotifyOrganizerListChanged, [this](const QVariant&) {
        if (m_started)
            return;
        m_started = true;
        QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotSession::selectDevice);
    });
    // Does nothing once the chain has started. Otherwise it captures without selecting anything,
    // and a scene that asks for a viewer then ends with status 1, as none was opened.
    QTimer::singleShot(kGiveUpMilliseconds, this, [this] {
        if (!m_started)
            capture();
    });
}

// Defined here because destroying the unique_ptr needs the complete QMenu, which the header only
// declares.
ScreenshotSession::~ScreenshotSession() = default;

void ScreenshotSession::selectDevice()
{
    // The filter is set one pause before selectApplication() looks for its row, so that search
    // sees the table as the filter left it.
    ViewController* controller = m_window ? m_window->findChild<ViewController*>() : nullptr;
    if (controller && !m_scene.filter.isEmpty())
        controller->setFilterText(m_scene.filter);
    if (m_window)
        selectRow(m_window->findChild<QTableView*>(QStringLiteral("simTableView")), m_scene.device);
    QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotSession::selectApplication);
}

void ScreenshotSession::selectApplication()
{
    if (m_window) {
        selectRow(m_window->findChild<QTableView*>(QStringLiteral("appTableView")), m_scene.application);
        QTimer::singleShot(kSettleMilliseconds, this, [this] {
            if (m_window)
                selectRow(m_window->findChild<QTableView*>(QStringLiteral("downloadTableView")), QString());
            if (m_scene.contextMenu)
                openContextMenu();
            openViewer();
            // A viewer reads its file off the main thread before it shows it.
            QTimer::singleShot(m_scene.viewer.isEmpty() ? kSettleMilliseconds : 4 * kSettleMilliseconds, this,
                               &ScreenshotSession::capture);
        });
        return;
    }
    // Without a window there is nothing to select; capture() reports the failure and still ends
    // the application.
    capture();
}

void ScreenshotSession::openContextMenu()
{
    ViewController* controller = m_window ? m_window->findChild<ViewController*>() : nullptr;
    QTableView* table = m_window ? m_window->findChild<QTableView*>(QStringLiteral("appTableView")) : nullptr;
    // An empty application table has no current row; no menu opens then, and picture() falls back
    // to the window alone.
    if (!controller || !table || !table->currentIndex().isValid())
        return;
    // Kept in a member because the menu must outlive this method and still be open when capture()
    // runs.
    m_menu = controller->menuForRow(table, table->currentIndex().row());
    if (!m_menu)
        return;
    const QRect row = table->visualRect(table->currentIndex());
    // popup() returns at once, where exec() would wait for the menu to close and hold up the
    // capture. visualRect() is in viewport coordinates, hence the mapping through the viewport. In
    // a row 600 pixels wide, the menu opens 200 from its left edge.
    m_menu->popup(table->viewport()->mapToGlobal(QPoint(row.left() + row.width() / 3, row.center().y())));
}

void ScreenshotSession::openViewer()
{
    ViewController* controller = m_window ? m_window->findChild<ViewController*>() : nullptr;
    if (!controller || m_scene.viewer.isEmpty())
        return;
    if (m_scene.viewer == QLatin1String("preferences")) {
        controller->showAppPreferences(nullptr);
        // Stays null if the controller has no such window, which capture() takes as a failure.
        m_viewer = controller->appPreferencesWindow();
    } else if (m_scene.viewer == QLatin1String("database")) {
        controller->inspectDatabase(nullptr);
        m_viewer = controller->databaseWindow();
    }
}

void ScreenshotSession::capture()
{
    // Stays 1 unless the file is really saved, so a calling script can trust the exit status.
    int status = 1;
    // A picture without the program's artwork would show a broken installation.
    if (!Bundle::mainBundle()->pathForResource(QStringLiteral("iphone"), QStringLiteral("png"))) {
        std::fprintf(stderr, "No resources in %s\n", qPrintable(Bundle::mainBundle()->resourcePath()));
    } else if (!m_scene.viewer.isEmpty() && !m_viewer) {
        std::fprintf(stderr, "No %s viewer opened\n", qPrintable(m_scene.viewer));
    } else if (m_window && picture().save(m_path, "PNG")) {
        std::fprintf(stderr, "Saved the window to %s\n", qPrintable(m_path));
        status = 0;
    } else {
        std::fprintf(stderr, "Could not save the window to %s\n", qPrintable(m_path));
    }
    QCoreApplication::exit(status);
}

QPixmap ScreenshotSession::picture() const
{
    // The viewer wins if a menu was requested too. Without a viewer, m_window is used unchecked:
    // capture() tests it before calling.
    if (m_viewer)
        return m_viewer->grab();
    if (!m_menu || !m_menu->isVisible())
        return m_window->grab();
    // A window frame of 800x600 at 0,0 and a menu of 200x300 at 700,500 give an area of 900x800.
    // Window id 0 stands for the whole screen.
    const QRect frame = m_window->frameGeometry().united(m_menu->geometry());
    return m_window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool ScreenshotSession::selectRow(QTableView* table, const QString& text)
{
    if (!table || !table->model() || table->model()->rowCount() == 0)
        return false;
    const QAbstractItemModel* model = table->model();
    int chosen = 0;
    // An empty text skips the search and keeps row 0. A match must be exact, on the first column's
    // text or one whole line of its tool tip; the first matching row wins.
    for (int row = 0; row < model->rowCount() && !text.isEmpty(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == text
            || index.data(Qt::ToolTipRole).toString().split(u'\n').contains(text)) {
            chosen = row;
            break;
        }
    }
    table->selectRow(chosen);
    table->scrollTo(model->index(chosen, 0));
    return true;
}
