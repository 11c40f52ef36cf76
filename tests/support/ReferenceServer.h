#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The reference web server (reference_server.py) as a child process on
// 127.0.0.1: it answers the server's paths with built-in pages, can be told
// what a path answers and how to misbehave, and records every request.
class ReferenceServer {
public:
    using HeaderField = std::pair<QByteArray, QByteArray>;

    struct Request {
        QString method;
        QString path;
        QString query;
        QList<HeaderField> headers;
        QByteArray body;

        // The first header of that name (any case); empty when there is none.
        QByteArray header(const QByteArray& name) const;
    };

    // How a path answers: Normal sends the body; Silent never answers; Reset
    // sends half the body and resets the connection; Large sends size bytes
    // of "x" after a Content-Length that says so, Chunked without one;
    // Trickle announces size bytes and sends one "x" every interval.
    enum class Mode { Normal, Silent, Reset, Large, Chunked, Trickle };

    struct Response {
        int status = 200;
        QList<HeaderField> headers;
        QByteArray body;
        Mode mode = Mode::Normal;
        qint64 size = 0;
        std::chrono::milliseconds interval = std::chrono::seconds(1);
    };

    ReferenceServer();
    ~ReferenceServer();

    // Starts the server; false (with a test failure) when it does not come up.
    bool start();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>", the value for TARNWICK_SERVER_URL.
    QString baseURL() const;
    QString url(const QString& path) const;

    // From now on the path answers this way.
    void respond(const QString& path, const Response& response);

    // Every request recorded so far.
    QList<Request> requests();
    // Runs the event loop until at least that many requests were recorded.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Runs the event loop until the clients of at least that many "silent" requests have closed their connections.
    bool waitForClosedConnections(qsizetype count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    // Runs the event loop, reading the server's lines, until the condition holds.
    bool waitUntilRead(const std::function<bool()>& condition, std::chrono::milliseconds timeout);
    void readLines();
    std::optional<QByteArray> nextControlLine(std::chrono::milliseconds timeout);

    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_buffer;
    QList<Request> m_requests;
    qsizetype m_closedConnections = 0;
    QList<QByteArray> m_controlLines;
};
