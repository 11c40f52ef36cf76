#pragma once

#include <QByteArray>
#include <QString>

// Standard output, each write flushed at once, and whether every write
// reached it. A write that fails (a full disk) is remembered with its reason;
// a closed pipe ends the process as it ends any filter, by SIGPIPE, without a
// word, so that never reaches here.
class StandardOutput {
public:
    StandardOutput();

    // False once any write failed; nothing more is written then.
    bool write(const QByteArray& bytes);
    bool failed() const { return !m_failure.isEmpty(); }
    // The reason of the first failed write, empty when none failed.
    const QString& failure() const { return m_failure; }

private:
    QString m_failure;
};
