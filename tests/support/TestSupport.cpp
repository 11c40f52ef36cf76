/*
 * Helpers for files, the event loop and paths in the source tree. Waiting rests on waitUntil(),
 * which runQueuedCalls() uses with a marker call, and fixtures and artwork are found through
 * sourcePath(). A failed ASSERT leaves only the helper, so the calling test goes on unless it
 * checks for the failure.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace TestSupport {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray binaryPattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // 7 is odd, so all 256 byte values occur before the pattern repeats; index 37 gives 259,
    // stored as 3.
    for (int index = 0; index < size; ++index)
        bytes[index] = static_cast<char>(index * 7);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void makeDirectory(const QString& path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    // The event loop sleeps until something arrives; the ticking timer also
    // wakes it for conditions no event announces (a file a child process writes).
    QTimer tick;
    tick.start(std::chrono::milliseconds(5));
    // The condition is tested before the deadline, so it is tried at least once even with a
    // timeout of zero.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void runQueuedCalls()
{
    // A queued call runs after every one queued before it.
    QObject marker;
    bool reached = false;
    // If the wait times out, destroying the marker discards its pending call, so the lambda never
    // touches a dead variable.
    QMetaObject::invokeMethod(&marker, [&reached] { reached = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(waitUntil([&reached] { return reached; })) << "the queued calls did not run";
}

QString sourcePath(const QString& relativePath)
{
    return QStringLiteral(TARNWICK_TEST_SOURCE_DIR "/") + relativePath;
}

QString fixturePath(const QString& name)
{
    return sourcePath(QStringLiteral("tests/fixtures/") + name);
}

QImage inventoryArtwork(const QString& name)
{
    const QImage image(sourcePath(QStringLiteral("app/src/resources/") + name + QStringLiteral(".png")));
    EXPECT_FALSE(image.isNull()) << "no artwork " << name.toStdString();
    return image;
}

}
