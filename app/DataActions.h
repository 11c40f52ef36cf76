#pragma once

#include "CopyProgress.h"
#include "TWDataOperation.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <chrono>
#include <memory>

class QMenu;
class QWidget;
class SelectionChain;
class StatusPresenter;
class TWSimulatorApplication;

// The window's save, load and reset of an application's data: the Data
// menu's commands and the application row's. Each runs TWDataOperation off
// the main thread; when it takes longer than kProgressDelay a progress
// dialog shows the files and bytes copied, whose Cancel leaves the container
// as it was. What needs a confirmation is asked through the alert seam and
// run again when confirmed; a load takes the package selected in the
// downloads table, or one chosen through the panel seam. The status bar says
// how it ended (naming the backup package); the tables follow the disk.
class DataActions : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    DataActions(const SelectionChain& chain, StatusPresenter& status, QWidget* window, QObject* parent = nullptr);
    // Cancels an operation still at work and waits for it.
    ~DataActions() override;

    void saveData(const std::shared_ptr<TWSimulatorApplication>& application);
    void loadData(const std::shared_ptr<TWSimulatorApplication>& application);
    void resetData(const std::shared_ptr<TWSimulatorApplication>& application);
    // The three commands for that application at the end of a menu; each runs done after it started.
    void addCommands(QMenu& menu, const std::shared_ptr<TWSimulatorApplication>& application,
                     const std::function<void()>& done);

    bool isBusy() const { return m_watcher.isRunning(); }
    // How long an operation runs before the progress dialog shows (kProgressDelay unless changed).
    void setProgressDelay(std::chrono::milliseconds delay) { m_progressDelay.setInterval(delay); }
    // The progress dialog while it is shown; null otherwise.
    QProgressDialog* progressDialog() const { return m_dialog; }

signals:
    // An operation ended (done, failed, refused or cancelled) and the status bar says so.
    void finished(const TWDataOperation::Result& result);

private:
    void start(TWDataOperation::Request request);
    void operationEnded();
    void showProgress();
    void updateProgress();
    // A request for the application's container; absent, with the status bar saying why, without one.
    std::optional<TWDataOperation::Request> requestFor(TWDataOperation::Kind kind,
                                                       const std::shared_ptr<TWSimulatorApplication>& application) const;
    // The package selected in the downloads table, else the one the user picks; empty when none.
    QString packageToLoad() const;

    const SelectionChain& m_chain;
    StatusPresenter& m_status;
    QPointer<QWidget> m_window;
    std::shared_ptr<CopyProgress> m_progress;
    TWDataOperation::Request m_request;
    QFutureWatcher<TWDataOperation::Result> m_watcher;
    QTimer m_progressDelay;
    QTimer m_progressTick;
    QPointer<QProgressDialog> m_dialog;
};
