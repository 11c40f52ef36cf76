#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

// Sends the log to a file of its own for the lifetime of the object, so a
// test can read exactly the lines its code wrote; the log goes back to its
// previous file afterwards.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged since the capture started.
    QString content() const;
    // The lines holding the text.
    QStringList linesContaining(const QString& text) const;

private:
    std::optional<QString> m_previousPath;
    QTemporaryDir m_directory;
};
