/*
 * Runs a child process and blocks while gathering its output as raw bytes, which become text only
 * once the output has ended.
 */
#include "DXTaskRunner.h"

#include <QStringDecoder>

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}

std::shared_ptr<DXTaskRunner> DXTaskRunner::runTask(const QString& path, const QStringList& arguments)
{
    auto runner = std::make_shared<DXTaskRunner>();
    runner->run(path, arguments);
    return runner;
}

void DXTaskRunner::run(const QString& path, const QStringList& arguments)
{
    m_task.setProgram(path);
    m_task.setArguments(arguments);
    m_task.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_task.setInputChannelMode(QProcess::ForwardedInputChannel);
    m_task.start(QIODevice::ReadOnly);
    if (!m_task.waitForStarted(-1))
        return;

    QByteArray output;
    // A timeout of -1 waits without limit; the read after the loop picks up what is still buffered
    // when waiting ends.
    while (m_task.waitForReadyRead(-1))
        output += m_task.readAllStandardOutput();
    output += m_task.readAllStandardOutput();
    // Decoding each chunk alone would fail when a multi-byte character is split between two reads,
    // because the stateless decoder counts a cut-off sequence as an error.
    m_standardOutput = strictUtf8(output);
}
