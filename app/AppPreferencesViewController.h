#pragma once

#include "DirectoryWatcher.h"
#include "TWPreferencesReading.h"
#include "TWPropertyListSearch.h"

#include <QFutureWatcher>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QTreeView;
class TWPropertyListTreeModel;

// The window that shows an application's preferences file (its
// Library/Preferences/<identifier>.plist, binary or XML) as a read-only tree
// of key, type and value, with a search over keys and values and commands
// that copy a value or its key path.
//
// Reading and searching run off the main thread, one job at a time: the job
// reads the file again when it changed and applies the search text to the
// document; the tree shows its outcome. The window follows the file: it
// watches the container, Library and Library/Preferences (those that are
// there), and a change to the file or its folders starts a job after a short
// gathering time. A new document keeps the rows that were expanded, the
// current row and the row at the top, by their key paths. A missing file, or
// one that cannot be read, is said in place of the tree.
class AppPreferencesViewController : public QWidget {
    Q_OBJECT

public:
    // Changes are gathered this long, from the first, before the file is read again.
    static constexpr int kChangeGatheringInterval = 40;

    AppPreferencesViewController(QString appName, QString appIdentifier, QString containerDirectory,
                                 QWidget* parent = nullptr);
    ~AppPreferencesViewController() override;

    const QString& appIdentifier() const { return m_appIdentifier; }
    const QString& containerDirectory() const { return m_containerDirectory; }
    QString preferencesFile() const;
    // What the window says in place of the tree: a missing file or why it could not be read; empty while the tree shows.
    QString messageText() const;
    QTreeView* tree() const { return m_tree; }
    QLineEdit* searchField() const { return m_searchField; }
    TWPropertyListTreeModel* model() const { return m_model; }

    // Put the current row's value (its text, or a container as an XML property list) or key path on the clipboard.
    void copyValue();
    void copyKeyPath();

private:
    struct Job {
        bool read = false;
        QString searchText;
    };
    struct Outcome {
        std::optional<TWPreferencesReading> reading;
        bool unchanged = false;
        std::shared_ptr<const TWPropertyListSearch::Result> filter;
    };
    // The rows of the tree to bring back after the document changed, by key path.
    struct TreeState {
        QStringList expanded;
        QString current;
        QString top;
    };

    void layOut();
    void watchFolders();
    void fileChanged(const DirectoryWatcher::Event& event);
    // Asks for a job; one runs at a time, so what is asked while one runs waits for it.
    void request(bool read);
    void startJob();
    void jobFinished();
    void present(const Outcome& outcome);
    void showMessage(const QString& message);
    // Drops the reading on screen, freeing its document off the main thread.
    void retireReading();
    TreeState treeState() const;
    void restore(const TreeState& state);

    QString m_appName;
    QString m_appIdentifier;
    QString m_containerDirectory;

    QLineEdit* m_searchField = nullptr;
    QLabel* m_message = nullptr;
    QTreeView* m_tree = nullptr;
    TWPropertyListTreeModel* m_model = nullptr;

    DirectoryWatcher m_watcher;
    QTimer m_changeTimer;
    QFutureWatcher<std::shared_ptr<const Outcome>> m_job;
    bool m_jobRunning = false;
    std::optional<Job> m_pending;
    // The reading on screen; its document is what a search looks into.
    std::optional<TWPreferencesReading> m_reading;
};
