/*
 * Keeps a tree view in step with a preferences file and a search field. File changes and typing
 * both end in request(), which merges them into one pending job; startJob() runs it on the thread
 * pool with its own copies of what it needs, and jobFinished() hands the outcome to present() on
 * the main thread. The pending job, the running flag and the reading on screen are touched on the
 * main thread alone, so they need no lock. A document found unchanged stays in the tree, which
 * keeps the user's place in it.
 */
#include "AppPreferencesViewController.h"

#include "TWDataFolders.h"
#include "TWPropertyListText.h"
#include "TWPropertyListTreeModel.h"

#include "FileNameCodec.h"
#include "Workspace.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QThreadPool>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

AppPreferencesViewController::AppPreferencesViewController(QString appName, QString appIdentifier,
                                                           QString containerDirectory, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_appName(std::move(appName))
    , m_appIdentifier(std::move(appIdentifier))
    , m_containerDirectory(std::move(containerDirectory))
{
    setObjectName(QStringLiteral("appPreferencesWindow"));
    setWindowTitle(tr("Preferences of %1").arg(m_appName));
    // Creates the search field and the model, which the connections below and the first request()
    // rely on.
    layOut();
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(kChangeGatheringInterval);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] {
        // The folders are watched before the file is read: a change that falls between the two is
        // then reported and leads to another read, while the other order could miss it. The list
        // is built anew because a folder may have appeared or gone since.
        watchFolders();
        request(true);
    });
    connect(&m_watcher, &DirectoryWatcher::changed, this, &AppPreferencesViewController::fileChanged);
    connect(&m_job, &QFutureWatcher<std::shared_ptr<const Outcome>>::finished, this, &AppPreferencesViewController::jobFinished);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { request(false); });
    watchFolders();
    request(true);
}

// A job still running finishes on its own; its outcome goes nowhere.
AppPreferencesViewController::~AppPreferencesViewController()
{
    retireReading();
}

void AppPreferencesViewController::retireReading()
{
    if (!m_reading)
        return;
    // The document may be large: the last reference is dropped on the thread pool, not here.
    auto retired = std::make_shared<std::optional<TWPreferencesReading>>(std::move(m_reading));
    // A moved-from optional still counts as holding a value, so it is emptied explicitly;
    // otherwise startJob() would pass a hollow reading on as the previous one.
    m_reading.reset();
    // The reset inside the task frees the content there, whichever thread lets go of the lambda
    // last.
    QThreadPool::globalInstance()->start([retired] { retired->reset(); });
}

void AppPreferencesViewController::layOut()
{
    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(tr("Search keys and values"));
    m_searchField->setAccessibleName(tr("Search keys and values"));
    m_searchField->setClearButtonEnabled(true);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();

    m_model = new TWPropertyListTreeModel(this);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("preferencesTree"));
    m_tree->setAccessibleName(tr("Preferences"));
    m_tree->setModel(m_model);
    // Equal heights spare the view from measuring each row, which matters for a long document.
    m_tree->setUniformRowHeights(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->resizeSection(TWPropertyListTreeModel::KeyColumn, 260);
    m_tree->header()->resizeSection(TWPropertyListTreeModel::TypeColumn, 90);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyValueAction = new QAction(tr("Copy Value"), m_tree);
    copyValueAction->setObjectName(QStringLiteral("copyValueAction"));
    copyValueAction->setShortcut(QKeySequence::Copy);
    // The shortcut works while the tree itself has the focus, so the copy keys in the search field
    // still copy the selected search text.
    copyValueAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyValueAction, &QAction::triggered, this, &AppPreferencesViewController::copyValue);
    auto* copyPathAction = new QAction(tr("Copy Key Path"), m_tree);
    copyPathAction->setObjectName(QStringLiteral("copyKeyPathAction"));
    copyPathAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyPathAction->setShortcutContext(Qt::WidgetShortcut);
    connect(copyPathAction, &QAction::triggered, this, &AppPreferencesViewController::copyKeyPath);
    m_tree->addActions({copyValueAction, copyPathAction});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_searchField);
    layout->addWidget(m_message);
    layout->addWidget(m_tree, 1);
    resize(760, 540);
}

QString AppPreferencesViewController::preferencesFile() const
{
    return TWDataFolders::preferencesFile(m_containerDirectory, m_appIdentifier);
}

QString AppPreferencesViewController::messageText() const
{
    // isHidden() asks whether the label itself was hidden, so the answer holds even before the
    // window is shown, when isVisible() would be false for any child.
    return m_message->isHidden() ? QString() : m_message->text();
}

void AppPreferencesViewController::copyValue()
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        Workspace::shared()->copyToClipboard(TWPropertyListText::copyText(m_model->valueAt(current)));
}

void AppPreferencesViewController::copyKeyPath()
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        Workspace::shared()->copyToClipboard(m_model->keyPath(current));
}

void AppPreferencesViewController::watchFolders()
{
    QStringList folders{m_containerDirectory};
    for (const QString& folder : {QStringLiteral("Library"), QStringLiteral("Library/Preferences")}) {
        // Without Library the list is the container alone. When Library is created there,
        // fileChanged() starts the timer and the next call adds it.
        if (!TWDataFolders::isDirectoryWithin(m_containerDirectory, folder))
            break;
        folders << m_containerDirectory + u'/' + folder;
    }
    m_watcher.watchDirectories(folders);
}

void AppPreferencesViewController::fileChanged(const DirectoryWatcher::Event& event)
{
    // The file itself, or a folder on its way coming or going; other entries of these folders do not matter.
    const QStringList relevant = {preferencesFile(), m_containerDirectory, m_containerDirectory + QStringLiteral("/Library"),
                                  m_containerDirectory + QStringLiteral("/Library/Preferences")};
    const bool anything = event.change == DirectoryWatcher::Change::Overflow || event.change == DirectoryWatcher::Change::DirectoryGone;
    // A running timer is not restarted, which bounds the delay: changes at 0, 15 and 30 ms lead to
    // one read at about 40 ms, whereas restarting would put the read off for as long as changes
    // keep coming.
    if ((anything || relevant.contains(event.path)) && !m_changeTimer.isActive())
        m_changeTimer.start();
}

void AppPreferencesViewController::request(bool read)
{
    if (!m_pending)
        m_pending = Job();
    // The wish to read survives merging: a file change followed by two keystrokes while a job runs
    // becomes one job with read set.
    m_pending->read = m_pending->read || read;
    if (!m_jobRunning)
        startJob();
}

void AppPreferencesViewController::startJob()
{
    // Needs a pending job and none running; request() and jobFinished() see to both.
    Job job = *m_pending;
    m_pending.reset();
    // The text is taken when the job starts, not when it was asked for, so a job that had to wait
    // searches for the latest text.
    job.searchText = m_searchField->text();
    m_jobRunning = true;
    // The captures are copies and leave out this, since the window may be destroyed while the task
    // runs.
    m_job.setFuture(QtConcurrent::run([job, previous = m_reading, directory = m_containerDirectory, identifier = m_appIdentifier] {
        auto outcome = std::make_shared<Outcome>();
        // The first job has no reading to reuse, so it reads whatever the flag says.
        if (job.read || !previous) {
            TWPreferencesReading fresh = TWPreferencesReading::read(directory, identifier);
            // An unchanged file keeps the document on screen; the copy just read is freed here, off the main thread.
            outcome->unchanged = previous && *previous == fresh;
            outcome->reading = outcome->unchanged ? *previous : std::move(fresh);
        } else {
            outcome->reading = previous;
            outcome->unchanged = true;
        }
        // With an empty search text or a file that was not read, the filter stays null, which
        // present() takes as no search.
        if (!job.searchText.isEmpty() && outcome->reading->state() == TWPreferencesReading::State::Read)
            outcome->filter = std::make_shared<const TWPropertyListSearch::Result>(
                TWPropertyListSearch::find(outcome->reading->value(), job.searchText));
        return std::shared_ptr<const Outcome>(std::move(outcome));
    }));
}

void AppPreferencesViewController::jobFinished()
{
    m_jobRunning = false;
    const std::shared_ptr<const Outcome> outcome = m_job.result();
    // The new reading is stored before the next job starts, because that job compares with
    // m_reading and may search in it.
    present(*outcome);
    if (m_pending)
        startJob();
}

void AppPreferencesViewController::present(const Outcome& outcome)
{
    const TWPreferencesReading& reading = *outcome.reading;
    // The old reading is moved out before the assignment below, which would otherwise free its
    // document on the main thread.
    if (!outcome.unchanged)
        retireReading();
    m_reading = reading;
    if (reading.state() == TWPreferencesReading::State::Missing) {
        showMessage(tr("%1 has no preferences file yet (%2); it appears here when the application writes it.")
                        .arg(m_appName, FileNameCodec::displayText(reading.path())));
        return;
    }
    if (reading.state() == TWPreferencesReading::State::Unreadable) {
        showMessage(tr("The preferences file %1 could not be read: %2.")
                        .arg(FileNameCodec::displayText(reading.path()), reading.reason()));
        return;
    }
    const QString shownText = m_model->filter() ? m_model->filter()->text : QString();
    const QString newText = outcome.filter ? outcome.filter->text : QString();
    const bool shown = m_model->document().isValid();
    // Same document and same search: the tree is left alone, with its selection, expansion and
    // scroll position.
    if (outcome.unchanged && shown && shownText == newText)
        return;
    // Taken before setDocument(), while the tree still holds the rows it describes.
    TreeState state = treeState();
    if (!outcome.filter && newText != shownText)
        state.expanded.clear();
    // A new search text opens the rows its result names, a cleared one starts again from the root,
    // and the same text over a changed file keeps the rows the user had open.
    if (outcome.filter && newText != shownText)
        state.expanded = outcome.filter->expand;
    if (state.expanded.isEmpty())
        state.expanded << TWPropertyListText::rootPath();
    m_message->hide();
    m_model->setDocument(reading.value(), outcome.filter);
    restore(state);
}

void AppPreferencesViewController::showMessage(const QString& message)
{
    // This also makes document() invalid, so the next readable outcome is not skipped as already
    // shown.
    m_model->setDocument(QVariant());
    m_message->setText(message);
    m_message->show();
}

AppPreferencesViewController::TreeState AppPreferencesViewController::treeState() const
{
    TreeState state;
    state.current = m_model->keyPath(m_tree->currentIndex());
    state.top = m_model->keyPath(m_tree->indexAt(QPoint(1, 1)));
    // The list serves as a stack of rows still to visit. A collapsed row ends its branch, so rows
    // expanded beneath it are not remembered.
    QModelIndexList open{m_model->index(0, 0)};
    while (!open.isEmpty()) {
        const QModelIndex index = open.takeLast();
        if (!index.isValid() || !m_tree->isExpanded(index))
            continue;
        state.expanded << m_model->keyPath(index);
        for (int row = 0; row < m_model->rowCount(index); ++row)
            open << m_model->index(row, 0, index);
    }
    return state;
}

void AppPreferencesViewController::restore(const TreeState& state)
{
    QStringList expanded = state.expanded;
    // A container before what it holds, so that each row is there when it is expanded.
    std::stable_sort(expanded.begin(), expanded.end(), [](const QString& a, const QString& b) { return a.size() < b.size(); });
    for (const QString& path : std::as_const(expanded)) {
        const QModelIndex index = m_model->indexForPath(path);
        // Paths that the new document no longer has are passed over.
        if (index.isValid())
            m_tree->expand(index);
    }
    if (const QModelIndex current = m_model->indexForPath(state.current); current.isValid())
        m_tree->setCurrentIndex(current);
    // Scrolling comes last, since setting the current row may itself scroll the view.
    if (const QModelIndex top = m_model->indexForPath(state.top); top.isValid())
        m_tree->scrollTo(top, QAbstractItemView::PositionAtTop);
}
