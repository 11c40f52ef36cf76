/*
 * Runs a Python script as a child process and exchanges lines with it: JSON commands go to its
 * input, and a port number, answers and events come from its output. readLines() sorts that
 * output, putting request and closed events into their records and everything else into a queue
 * that nextControlLine() empties. start() must come first, because it takes the first queued line
 * as the port. respond() waits for its answer before returning, so answers stay matched to
 * commands.
 */
#include "ReferenceServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString scriptPath()
{
    return TestSupport::sourcePath(QStringLiteral("tests/support/reference_server.py"));
}

QString modeName(ReferenceServer::Mode mode)
{
    switch (mode) {
    case ReferenceServer::Mode::Silent:
        return QStringLiteral("silent");
    case ReferenceServer::Mode::Reset:
        return QStringLiteral("reset");
    case ReferenceServer::Mode::Large:
        return QStringLiteral("large");
    case ReferenceServer::Mode::Chunked:
        return QStringLiteral("chunked");
    case ReferenceServer::Mode::Trickle:
        return QStringLiteral("trickle");
    case ReferenceServer::Mode::Normal:
        break;
    }
    return QStringLiteral("normal");
}

ReferenceServer::Request requestFromJson(const QJsonObject& object)
{
    ReferenceServer::Request request;
    request.method = object.value(QStringLiteral("method")).toString();
    request.path = object.value(QStringLiteral("path")).toString();
    request.query = object.value(QStringLiteral("query")).toString();
    // Headers come as an array of pairs, which keeps their order and repeated names.
    for (const QJsonValue& header : object.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray pair = header.toArray();
        request.headers.append({pair.at(0).toString().toUtf8(), pair.at(1).toString().toUtf8()});
    }
    // The body travels as base64 because a JSON string cannot hold arbitrary bytes.
    request.body = QByteArray::fromBase64(object.value(QStringLiteral("body")).toString().toLatin1());
    return request;
}

}

QByteArray ReferenceServer::Request::header(const QByteArray& name) const
{
    for (const HeaderField& field : headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return {};
}

ReferenceServer::ReferenceServer()
{
    // Error output goes straight to the test's own, which leaves standard output to the line
    // protocol.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ReferenceServer::~ReferenceServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its input is the only notice the script gets; after five seconds it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ReferenceServer::start()
{
    // With -u Python does not buffer its output; otherwise the port line could sit in the pipe's
    // buffer until the wait below runs out.
    m_process.start(QStringLiteral("python3"), {QStringLiteral("-u"), scriptPath()});
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "python3 did not start";
        return false;
    }
    const std::optional<QByteArray> portLine = nextControlLine(std::chrono::seconds(10));
    bool ok = false;
    // ok stays false when no line came, and becomes false for text that is no number or exceeds
    // 65535.
    m_port = portLine ? portLine->trimmed().toUShort(&ok) : 0;
    if (!ok || m_port == 0) {
        ADD_FAILURE() << "the reference server printed no port";
        return false;
    }
    return true;
}

QString ReferenceServer::baseURL() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString ReferenceServer::url(const QString& path) const
{
    return baseURL() + path;
}

void ReferenceServer::respond(const QString& path, const Response& response)
{
    QJsonArray headers;
    for (const HeaderField& field : response.headers)
        headers.append(QJsonArray{QString::fromUtf8(field.first), QString::fromUtf8(field.second)});
    const QJsonObject command{
        {QStringLiteral("command"), QStringLiteral("respond")},
        {QStringLiteral("path"), path},
        {QStringLiteral("status"), response.status},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body_base64"), QString::fromLatin1(response.body.toBase64())},
        {QStringLiteral("mode"), modeName(response.mode)},
        {QStringLiteral("size"), response.size},
        {QStringLiteral("interval"), static_cast<double>(response.interval.count()) / 1000.0},
    };
    // Compact JSON contains no raw line break, so the newline marks the end of the command.
    m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // Events that arrive before the answer are still recorded by readLines(), not mistaken for it.
    const std::optional<QByteArray> answer = nextControlLine(std::chrono::seconds(10));
    EXPECT_TRUE(answer && answer->contains("\"ok\"")) << (answer ? answer->toStdString() : std::string("no answer"));
}

QList<ReferenceServer::Request> ReferenceServer::requests()
{
    // Takes only output that has already arrived; for a request still under way, use
    // waitForRequests().
    readLines();
    return m_requests;
}

bool ReferenceServer::waitForRequests(qsizetype count, std::chrono::milliseconds timeout)
{
    // The count is a total since the server started, not since this call.
    return waitUntilRead([&] { return m_requests.size() >= count; }, timeout);
}

bool ReferenceServer::waitForClosedConnections(qsizetype count, std::chrono::milliseconds timeout)
{
    return waitUntilRead([&] { return m_closedConnections >= count; }, timeout);
}

bool ReferenceServer::waitUntilRead(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return TestSupport::waitUntil(
        [&] {
            // A timeout of 0 polls the pipe without blocking, leaving the sleeping to the event
            // loop in waitUntil().
            m_process.waitForReadyRead(0);
            readLines();
            return condition();
        },
        timeout);
}

void ReferenceServer::readLines()
{
    // Output arrives in arbitrary pieces, so an unfinished line stays in the buffer until a later
    // call brings its newline.
    m_buffer += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        // The port line is not a JSON object, so it gives an empty event name and ends up among
        // the control lines.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        const QString event = object.value(QStringLiteral("event")).toString();
        if (event == QStringLiteral("request"))
            m_requests.append(requestFromJson(object));
        else if (event == QStringLiteral("closed"))
            ++m_closedConnections;
        else
            m_controlLines.append(line);
    }
}

std::optional<QByteArray> ReferenceServer::nextControlLine(std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    while (true) {
        readLines();
        if (!m_controlLines.isEmpty())
            return m_controlLines.takeFirst();
        // Checked after reading, so a line that is already there is returned even when time is up
        // or the process has ended.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        // At least 1 ms, as a negative value would make the call wait without limit.
        m_process.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
}
