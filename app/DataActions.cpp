/*
 * Runs the saving, loading and resetting of an application's data, one operation at a time. A
 * command builds a request, and start() runs it on the thread pool, sharing a CopyProgress with it
 * for the counts and for cancelling. A delay decides whether a progress dialog appears at all.
 * operationEnded() closes the dialog, then either starts the same request again once the user has
 * confirmed it, or reports the result and emits finished. The request and progress members
 * describe the latest operation and are replaced by start().
 */
#include "DataActions.h"

#include "SelectionChain.h"
#include "StatusPresenter.h"

#include "AlertPresenter.h"
#include "ByteCount.h"
#include "FileNameCodec.h"
#include "PanelPresenter.h"
#include "TWSimulatorApplication.h"
#include "TWSimulatorDataContainer.h"
#include "TWSimulatorOrganizer.h"

#include <QMenu>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

DataActions::DataActions(const SelectionChain& chain, StatusPresenter& status, QWidget* window, QObject* parent)
    : QObject(parent), m_chain(chain), m_status(status), m_window(window)
{
    m_progressDelay.setSingleShot(true);
    m_progressDelay.setInterval(kProgressDelay);
    connect(&m_progressDelay, &QTimer::timeout, this, &DataActions::showProgress);
    m_progressTick.setInterval(std::chrono::milliseconds(100));
    connect(&m_progressTick, &QTimer::timeout, this, &DataActions::updateProgress);
    connect(&m_watcher, &QFutureWatcher<TWDataOperation::Result>::finished, this, &DataActions::operationEnded);
}

DataActions::~DataActions()
{
    // Cancelling comes before waiting; the other way round, the wait would last for the whole
    // operation.
    if (m_progress)
        m_progress->cancel();
    m_watcher.waitForFinished();
}

void DataActions::saveData(const std::shared_ptr<TWSimulatorApplication>& application)
{
    if (std::optional<TWDataOperation::Request> request = requestFor(TWDataOperation::Kind::Save, application))
        start(std::move(*request));
}

void DataActions::loadData(const std::shared_ptr<TWSimulatorApplication>& application)
{
    std::optional<TWDataOperation::Request> request = requestFor(TWDataOperation::Kind::Load, application);
    if (!request)
        return;
    // Asked for after requestFor() has agreed, so that no panel opens for an operation that cannot
    // start. An empty path means nothing was chosen, and the command ends silently.
    request->package = packageToLoad();
    if (!request->package.isEmpty())
        start(std::move(*request));
}

void DataActions::resetData(const std::shared_ptr<TWSimulatorApplication>& application)
{
    if (std::optional<TWDataOperation::Request> request = requestFor(TWDataOperation::Kind::Reset, application))
        start(std::move(*request));
}

void DataActions::addCommands(QMenu& menu, const std::shared_ptr<TWSimulatorApplication>& application,
                              const std::function<void()>& done)
{
    const auto add = [&](const QString& title, void (DataActions::*command)(const std::shared_ptr<TWSimulatorApplication>&)) {
        QAction* action = menu.addAction(title);
        // Fixed when the menu is built; requestFor() checks again in case an operation has started
        // since.
        action->setEnabled(!isBusy());
        // Captured by value, because the slot runs after addCommands() has returned. done() is
        // called when the command returns: the operation may still be running then, or may have
        // been refused.
        connect(action, &QAction::triggered, this, [this, application, command, done] {
            (this->*command)(application);
            done();
        });
    };
    add(tr("Save Data…"), &DataActions::saveData);
    add(tr("Load Data…"), &DataActions::loadData);
    add(tr("Reset Data…"), &DataActions::resetData);
}

std::optional<TWDataOperation::Request>
DataActions::requestFor(TWDataOperation::Kind kind, const std::shared_ptr<TWSimulatorApplication>& application) const
{
    // There is a single watcher, request and progress, so a second operation would overwrite those
    // of the first.
    if (isBusy()) {
        m_status.showStatus(tr("Another data operation is still at work"));
        return std::nullopt;
    }
    const std::optional<TWDataOperation::Target> target =
        application ? TWDataOperation::Target::of(*application) : std::nullopt;
    const std::shared_ptr<TWSimulatorOrganizer>& organizer = m_chain.organizer();
    const std::optional<QString> downloads = organizer ? organizer->locations().downloads() : std::nullopt;
    if (!target || !downloads) {
        m_status.showStatus(!target ? tr("The application has no data container") : tr("There is no Downloads folder"));
        return std::nullopt;
    }
    TWDataOperation::Request request;
    request.kind = kind;
    request.target = *target;
    request.packageFolder = *downloads;
    return request;
}

QString DataActions::packageToLoad() const
{
    // The table shows a package by its AppData folder.
    if (const std::shared_ptr<TWSimulatorDataContainer> selected = m_chain.selectedDownloadDataContainer())
        return selected->containerDirectory().section(u'/', 0, -2);
    OpenPanelOptions options;
    options.canChooseDirectories = true;
    options.prompt = tr("Load");
    options.message = tr("Choose the app-data package to load");
    // start() has not run for this load yet, so m_request is still that of the previous operation.
    // Before the first one its folder is empty and the Downloads folder is used.
    options.directory = m_request.packageFolder.isEmpty() && m_chain.organizer()
        ? m_chain.organizer()->locations().downloads().value_or(QString())
        : m_request.packageFolder;
    return PanelPresenter::shared()->runOpenPanel(options).value_or(QString());
}

void DataActions::start(TWDataOperation::Request request)
{
    m_request = std::move(request);
    // A new object for each run, so neither old counts nor an earlier cancel carry over.
    m_progress = std::make_shared<CopyProgress>();
    m_status.showStatus(m_request.kind == TWDataOperation::Kind::Save ? tr("Saving the data of %1…").arg(m_request.target.appIdentifier)
                        : m_request.kind == TWDataOperation::Kind::Load ? tr("Loading data into %1…").arg(m_request.target.appIdentifier)
                                                                        : tr("Resetting the data of %1…").arg(m_request.target.appIdentifier));
    m_watcher.setFuture(QtConcurrent::run([request = m_request, progress = m_progress] {
        return TWDataOperation(request, *progress).run();
    }));
    // An operation that ends before the delay is over stops this timer, and no dialog flashes up.
    m_progressDelay.start();
}

void DataActions::showProgress()
{
    if (!isBusy())
        return;
    m_dialog = new QProgressDialog(m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setObjectName(QStringLiteral("dataProgressDialog"));
    m_dialog->setWindowTitle(tr("App Data"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setRange(0, 1000);
    m_dialog->setMinimumDuration(0);
    // Otherwise the dialog would close or reset itself on reaching 1000, while the operation may
    // still be at work; operationEnded() closes it instead.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    // Holds the progress of this run and not the member, which start() may have replaced by the
    // time the signal comes.
    connect(m_dialog, &QProgressDialog::canceled, this, [progress = m_progress] { progress->cancel(); });
    updateProgress();
    m_dialog->show();
    m_progressTick.start();
}

void DataActions::updateProgress()
{
    if (!m_dialog || !m_progress)
        return;
    const uint64_t files = m_progress->files.load();
    const uint64_t bytes = m_progress->bytes.load();
    const uint64_t expected = m_progress->expectedBytes.load();
    m_dialog->setLabelText(tr("%1 files, %2 of %3 copied")
                               .arg(files)
                               .arg(ByteCount::format(bytes), ByteCount::format(expected)));
    // The bar counts in thousandths: 3,000,000,000 of 8,000,000,000 bytes gives 375. Nothing is
    // set while the expected size is 0, which would divide by zero, and more bytes than expected
    // stop at 1000.
    if (expected > 0)
        m_dialog->setValue(int(std::min<uint64_t>(1000, bytes * 1000 / expected)));
}

void DataActions::operationEnded()
{
    m_progressDelay.stop();
    m_progressTick.stop();
    // Closing a QProgressDialog also emits canceled. That reaches the progress of the run just
    // ended, so a confirmed rerun is not cancelled by it.
    if (m_dialog)
        m_dialog->close();
    TWDataOperation::Result result = m_watcher.result();
    if (result.status == TWDataOperation::Status::NeedsConfirmation) {
        const std::optional<qsizetype> answer = AlertPresenter::shared()->runModal(
            {tr("Replace the data of %1?").arg(m_request.target.appIdentifier), result.message,
             {tr("Go Ahead"), tr("Cancel")}});
        // 0 is the first button, Go Ahead. An alert that returns no answer does not compare equal
        // to 0 and counts as Cancel.
        if (answer == 0) {
            TWDataOperation::Request confirmed = m_request;
            confirmed.confirmed = true;
            start(std::move(confirmed));
            // The first pass ends without emitting finished; the confirmed run reports for both.
            return;
        }
        result.message = tr("Nothing was changed.");
        // A declined question goes on as an ordinary cancelled result, so listeners still get
        // their finished signal.
        result.status = TWDataOperation::Status::Cancelled;
    }
    if (result.status == TWDataOperation::Status::Failed)
        AlertPresenter::shared()->runModal({tr("The data of %1 was left as it was").arg(m_request.target.appIdentifier),
                                            result.message, {tr("OK")}});
    m_status.showStatus(result.message);
    emit finished(result);
}
