#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Runs a program and collects what it writes to standard output. The child
// shares this program's standard input and standard error; no shell is
// involved, the arguments reach the program exactly as given.
class DXTaskRunner {
public:
    // Starts the executable, reads its standard output to the end and keeps it.
    // Blocks the calling thread until the output ends. A program that cannot be
    // started leaves standardOutput absent.
    static std::shared_ptr<DXTaskRunner> runTask(const QString& path, const QStringList& arguments);

    // The child process; it also owns the pipe of the child's standard output.
    const QProcess& task() const { return m_task; }
    // The output decoded as UTF-8; absent when the bytes are not valid UTF-8 or nothing ran.
    const std::optional<QString>& standardOutput() const { return m_standardOutput; }

private:
    void run(const QString& path, const QStringList& arguments);

    QProcess m_task;
    std::optional<QString> m_standardOutput;
};
