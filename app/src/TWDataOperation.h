#pragma once

#include "CopyProgress.h"
#include "TWDataJournal.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class TWSimulatorApplication;

// Saves an application's data container as an app-data package, loads a
// package into it or resets it to what a fresh install has: the one code
// path of the window and of tarnwick-data, run on any thread but the main one.
//
// Nothing changes before every check passed: the package is one, the
// sources can be read whole, and what needs a confirmation (a package of
// another application, a booted device) was confirmed. Load and reset then
// save the current contents as a package first (so loading that package
// undoes the change), build the new contents in a staging folder beside the
// device's data-container folder (".tarnwick-staging", which neither this
// program nor the simulator takes for a container), make them durable, note
// that in the folder's journal and exchange the staged directory with the
// container in one step: the container keeps its path, its name and its
// metadata file, and holds at every moment exactly its old or exactly its new
// contents. The old contents are then removed (load; they are in the backup)
// or moved to the Trash (reset). TWDataRecovery finishes or undoes what a
// crash interrupted.
class TWDataOperation {
public:
    enum class Kind { Save, Load, Reset };
    enum class Status { Done, Failed, NeedsConfirmation, Cancelled };

    // The container an operation works on, taken from the inventory.
    struct Target {
        QString deviceUID;
        bool deviceBooted = false;
        QString appIdentifier;
        // The executable's version; empty when its bundle names none.
        QString appVersion;
        QString containerDirectory;

        // The target of an application with a data container; absent for one without.
        static std::optional<Target> of(const TWSimulatorApplication& application);
    };

    struct Request {
        Kind kind = Kind::Save;
        Target target;
        // Where packages go: the saved package, and the backup of load and reset.
        QString packageFolder;
        // The package that load takes.
        QString package;
        // Whether what needs a confirmation was confirmed.
        bool confirmed = false;
    };

    struct Result {
        Status status = Status::Failed;
        // What happened or why not, for people.
        QString message;
        // The saved package (save) or the backup (load, reset); empty when none was kept.
        QString package;
        uint64_t files = 0;
        uint64_t bytes = 0;
    };

    // The contents folders a fresh install has.
    static const QStringList& freshFolders();
    // The container's own record, kept by load and reset and never saved into a package.
    static inline const QString kMetadataFileName = QStringLiteral(".com.apple.mobile_container_manager.metadata.plist");
    // The folder beside the containers of a container's class where staging folders live.
    static QString stagingRootOf(const QString& containerDirectory);
    static inline const QString kStagingFolderName = QStringLiteral(".tarnwick-staging");
    // Disposes of what a staging folder holds besides its journal once the exchange happened: the
    // container's old contents, removed after a load (they are in the backup), moved to the Trash after
    // a reset.
    static void disposeOfReplaced(TWDataJournal::Kind kind, const QString& staging);

    TWDataOperation(Request request, CopyProgress& progress);

    Result run();

private:
    // What needs a confirmation before a load or reset; absent when nothing does.
    std::optional<QString> confirmationQuestion(const QString& packageIdentifier) const;
    Result save();
    Result replace();
    // The steps of replace once the staging folder exists and is locked; backup names the package
    // saved first, as soon as there is one.
    Result replaceIn(const QString& staging, TWDataJournal& journal, QString& backup);
    bool buildContents(const QString& contents, QString& failure);
    Result finished(Status status, QString message, QString package = QString()) const;
    void logSkipped(const QStringList& skipped) const;
    // Refuses when a source cannot be read whole.
    std::optional<QString> unreadableIn(const QString& source, bool skipMetadata) const;

    Request m_request;
    CopyProgress& m_progress;
    QDateTime m_date;
};
