/*
 * Walks a window through a chain of single-shot timers: the first organizer list notification
 * starts it, then a device, an application and a download are selected, and the picture is taken.
 * Each step waits for the settle time so that the one before can take effect, four waits of 400 ms
 * or about 1.6 seconds in all. The application exits with 0 when the file was saved and with 1
 * otherwise.
 */
#include "ScreenshotSession.h"

#include "TWNotifications.h"

#include "Bundle.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include <cstdio>

namespace {

// Long enough for the queued reloads, the details and the icons to be painted.
constexpr int kSettleMilliseconds = 400;
// A scan that never reports still gets its picture, of whatever is shown.
constexpr int kGiveUpMilliseconds = 30000;

}

ScreenshotSession::ScreenshotSession(QWidget* window, QString device, QString application, QString path,
                                     QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_device(std::move(device))
    , m_application(std::move(application))
    , m_path(std::move(path))
{
    // Later notifications are ignored, since a rescan would otherwise start a second chain beside
    // the first.
    NotificationCenter::defaultCenter()->addObserver(this, kNotifyOrganizerListChanged, [this](const QVariant&) {
        if (m_started)
            return;
        m_started = true;
        QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotSession::selectDevice);
    });
    // This timer fires even after a normal start; m_started then keeps it from cutting the running
    // steps short.
    QTimer::singleShot(kGiveUpMilliseconds, this, [this] {
        if (!m_started)
            capture();
    });
}

void ScreenshotSession::selectDevice()
{
    if (m_window)
        selectRow(m_window->findChild<QTableView*>(QStringLiteral("simTableView")), m_device);
    QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotSession::selectApplication);
}

void ScreenshotSession::selectApplication()
{
    if (m_window) {
        selectRow(m_window->findChild<QTableView*>(QStringLiteral("appTableView")), m_application);
        QTimer::singleShot(kSettleMilliseconds, this, [this] {
            if (m_window)
                selectRow(m_window->findChild<QTableView*>(QStringLiteral("downloadTableView")), QString());
            // The empty text above selects the first download, and an empty table is left alone;
            // the picture follows either way.
            QTimer::singleShot(kSettleMilliseconds, this, &ScreenshotSession::capture);
        });
        return;
    }
    // The window is gone, so there is nothing to wait for: capture reports the failure and quits.
    capture();
}

void ScreenshotSession::capture()
{
    int status = 1;
    // A picture without the program's artwork would show a broken installation.
    if (!Bundle::mainBundle()->pathForResource(QStringLiteral("iphone"), QStringLiteral("png"))) {
        std::fprintf(stderr, "No resources in %s\n", qPrintable(Bundle::mainBundle()->resourcePath()));
    } else if (m_window && m_window->grab().save(m_path, "PNG")) {
        std::fprintf(stderr, "Saved the window to %s\n", qPrintable(m_path));
        status = 0;
    } else {
        std::fprintf(stderr, "Could not save the window to %s\n", qPrintable(m_path));
    }
    QCoreApplication::exit(status);
}

bool ScreenshotSession::selectRow(QTableView* table, const QString& text)
{
    if (!table || !table->model() || table->model()->rowCount() == 0)
        return false;
    const QAbstractItemModel* model = table->model();
    int chosen = 0;
    // An empty text skips the loop and leaves row 0 chosen, as does a text that equals no name or
    // tool tip in the first column.
    for (int row = 0; row < model->rowCount() && !text.isEmpty(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (index.data(Qt::DisplayRole).toString() == text || index.data(Qt::ToolTipRole).toString() == text) {
            chosen = row;
            break;
        }
    }
    table->selectRow(chosen);
    table->scrollTo(model->index(chosen, 0));
    return true;
}
