#pragma once

#include <QThread>

#include <functional>

// A named thread with its own event loop that runs the work handed to it one
// call at a time, in arrival order. Destroying it stops the loop and waits
// for the call in progress.
class QueuedCallThread : public QThread {
    Q_OBJECT

public:
    explicit QueuedCallThread(const QString& name, QObject* parent = nullptr);
    ~QueuedCallThread() override;

    // Queues the work without waiting for it.
    void perform(std::function<void()> work);

private:
    QObject* m_context;
};
