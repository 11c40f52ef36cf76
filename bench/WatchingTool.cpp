/*
 * Runs the inventory tool as a child process and treats each line of its standard output as one
 * document. The constructor starts the child and the destructor ends it. Both reading methods take
 * lines from the same QProcess buffer and add to one count, so a line taken by one is gone for the
 * other. The two measurements read /proc by process id and give 0 once that entry cannot be read.
 */
#include "WatchingTool.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

WatchingTool::WatchingTool()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(TARNWICK_INVENTORY_PATH), {QStringLiteral("--watch"), QStringLiteral("--json")});
    m_process.closeWriteChannel();
}

WatchingTool::~WatchingTool()
{
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool WatchingTool::waitForFirstDocument()
{
    return waitForDocument([](const QByteArray&) { return true; }, std::chrono::seconds(120)).has_value();
}

int WatchingTool::readDocuments()
{
    // A zero timeout collects what has already arrived without blocking; an unfinished line stays
    // buffered for a later call.
    m_process.waitForReadyRead(0);
    while (m_process.canReadLine()) {
        m_process.readLine();
        ++m_documents;
    }
    return m_documents;
}

std::optional<std::chrono::steady_clock::time_point>
WatchingTool::waitForDocument(const std::function<bool(const QByteArray&)>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine();
            ++m_documents;
            // Lines after the match stay buffered for the next call.
            if (condition(line))
                return std::chrono::steady_clock::now();
        }
        // Checked after the buffered lines are drained, so an exited child's last documents still
        // count.
        if (m_process.state() == QProcess::NotRunning)
            return std::nullopt;
        // Short waits let the loop recheck the deadline and the child's state.
        m_process.waitForReadyRead(50);
    }
    return std::nullopt;
}

double WatchingTool::cpuSeconds() const
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const QByteArray text = stat.readAll();
    // The last parenthesis is sought because the command name may itself contain spaces or
    // parentheses.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // Clock ticks to seconds: 250 + 50 ticks at 100 per second give 3.0.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

long long WatchingTool::contextSwitches() const
{
    long long switches = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(m_process.processId());
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The main thread (the watcher) and the Worker (the scans); the pool's threads come and go.
        QFile name(tasks + u'/' + task + QStringLiteral("/comm"));
        // The main thread's task id equals the process id.
        if (task != QString::number(m_process.processId())
            && (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "Worker"))
            continue;
        QFile status(tasks + u'/' + task + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                switches += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return switches;
}
