#pragma once

#include "EnvironmentOverride.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A directory first on PATH holding recording programs that stand in for the
// file manager and the terminal: each writes its working directory and its
// arguments, as the exact bytes it got, to "<name>.record" in the recording
// directory, and announces its name on a pipe. While it lives TERMINAL is
// unset and the session bus points nowhere (the file manager is reached
// through its fallback); the old environment comes back when it goes.
//
// Every process started from this one while it lives inherits the pipe's
// writing end, and so does everything those start: the pipe ends only when
// all of them have ended. That is what programsStarted() waits for, so
// "nothing else was started" is decided once nothing can still start, not
// by looking for a record a late program has not written yet.
class RecordingPrograms {
public:
    RecordingPrograms();
    ~RecordingPrograms();
    RecordingPrograms(const RecordingPrograms&) = delete;
    RecordingPrograms& operator=(const RecordingPrograms&) = delete;

    bool isValid() const { return m_temporary.isValid(); }
    // The canonical recording directory (programs live in its "bin").
    QString root() const { return m_root; }
    QString binDirectory() const { return m_root + QStringLiteral("/bin"); }

    void install(const QString& name);
    QString recordPath(const QString& name) const;
    bool hasRecord(const QString& name) const;
    void forgetRecord(const QString& name);
    // Once the program has run: its working directory, then its arguments
    // (FileNameCodec texts of the exact bytes); empty when it never ran.
    QStringList waitForRecord(const QString& name) const;
    // Stops watching, then waits until every process started from this one
    // since this object was made, and all they started, has ended; answers
    // the names of the recording programs among them, sorted, one entry per
    // run. Processes started after the call are not seen, so it comes after
    // the last start the test makes or waits for. Fails the test when they
    // are still running after 10 seconds.
    QStringList programsStarted();

    // A directory under root()/targets, created with the exact bytes of the name's FileNameCodec text.
    QString makeTarget(const QString& name) const;

private:
    QTemporaryDir m_temporary;
    QString m_root;
    std::optional<EnvironmentOverride> m_path;
    std::optional<EnvironmentOverride> m_terminal;
    std::optional<EnvironmentOverride> m_bus;
    // The announcement pipe; the writing end is closed once watching stops.
    int m_announcements = -1;
    int m_announcing = -1;
};
