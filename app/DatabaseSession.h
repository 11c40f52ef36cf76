#pragma once

#include "QueuedCallThread.h"

#include <QObject>
#include <QPointer>

#include <functional>

class DatabaseConnection;

// The database viewer's thread and its one connection. Work runs there one
// call at a time, in arrival order, with the connection; what a call returns
// then runs on the main thread, unless the object it was made for is gone by
// then. Destroying the session stops a statement between rows, waits for the
// call in progress and closes the connection on its own thread.
class DatabaseSession : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void()>;
    using Work = std::function<Completion(DatabaseConnection&)>;

    explicit DatabaseSession(QObject* parent = nullptr);
    ~DatabaseSession() override;

    void perform(QObject* receiver, Work work);

private:
    QueuedCallThread m_thread;
    // Made here, used and deleted only on the thread.
    DatabaseConnection* m_connection;
};
