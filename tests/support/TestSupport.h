#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

// Small helpers shared by the test executables.
namespace TestSupport {

// Writes bytes to a file, creating its parent directories; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);

// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString& path);
// Bytes that repeat only every 256 and are not text, for file bodies.
QByteArray binaryPattern(int size);

// Creates a directory with all missing parents; fails the test on error.
void makeDirectory(const QString& path);

// Runs the event loop until the condition holds or the time is up; answers the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Runs the event loop until every call queued onto this thread before it has run.
void runQueuedCalls();

// A file of the source tree, by its path relative to the top.
QString sourcePath(const QString& relativePath);

// A checked-in fixture (tests/fixtures/<name>).
QString fixturePath(const QString& name);

// One of the inventory's images ("iphone", "ipad", "missing") read from the
// source tree, independently of the program's resource lookup; fails the test
// when it cannot be read.
QImage inventoryArtwork(const QString& name);

}
