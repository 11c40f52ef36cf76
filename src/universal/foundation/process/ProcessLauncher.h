#pragma once

#include <QString>
#include <QStringList>

// Starts a program on its own, detached from this process, with no shell in
// between: the program path, every argument and the working directory reach
// the system as the exact bytes of their FileNameCodec texts (QProcess would
// re-encode a name that is not UTF-8 and reach another directory). The
// program is adopted by the system once started, so no child of ours is ever
// left behind.
class ProcessLauncher {
public:
    // True once the program runs: false when the program cannot be executed,
    // the working directory cannot be entered, or a text holds U+0000. An
    // empty working directory keeps this process's one.
    static bool startDetached(const QString& program, const QStringList& arguments,
                              const QString& workingDirectory = QString());
};
