#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGINT and SIGTERM into a Qt signal on the thread that created the
// object: the handler only writes one byte into a pipe (all a signal handler
// may safely do), and a socket notifier reads it on the event loop. One
// instance at a time; the previous handlers come back when it is destroyed.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Whether the pipe and both handlers were set up.
    bool isValid() const { return m_valid; }

signals:
    void received(int signalNumber);

private:
    void drain();

    bool m_valid = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
