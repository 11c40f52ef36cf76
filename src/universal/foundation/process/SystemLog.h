#pragma once

#include <QString>

#include <functional>

// The operating system's log, for the few messages that must not go to the
// program's own log file.
class SystemLog {
public:
    using Handler = std::function<void(const QString& message)>;

    static void write(const QString& message);
    // Replaces where messages go (a test records them); an empty handler restores the system log.
    static void setHandler(Handler handler);
};
