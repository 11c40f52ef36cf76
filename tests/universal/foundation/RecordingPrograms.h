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
// directory. While it lives TERMINAL is unset and the session bus points
// nowhere (the file manager is reached through its fallback); the old
// environment comes back when it goes.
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

    // A directory under root()/targets, created with the exact bytes of the name's FileNameCodec text.
    QString makeTarget(const QString& name) const;

private:
    QTemporaryDir m_temporary;
    QString m_root;
    std::optional<EnvironmentOverride> m_path;
    std::optional<EnvironmentOverride> m_terminal;
    std::optional<EnvironmentOverride> m_bus;
};
