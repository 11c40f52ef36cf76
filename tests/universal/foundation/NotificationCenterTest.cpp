/*
 * Checks how work and news are handed over: notifications posted by name to observers, calls
 * queued to a named worker thread, and calls queued back to the main thread. Calls queued to the
 * main thread run only once it gets round to its events, so those tests wait with waitUntil.
 */
#include "MainThread.h"
#include "NotificationCenter.h"
#include "QueuedCallThread.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QMutex>

#include <gtest/gtest.h>

TEST(NotificationCenter, DeliversByNameUntilTheContextGoes)
{
    QStringList received;
    auto* context = new QObject;
    NotificationCenter::defaultCenter()->addObserver(context, QStringLiteral("kA"), [&](const QVariant& object) {
        received << QStringLiteral("A:") + object.toString();
    });
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kA"), QStringLiteral("one"));
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kB"));
    // Deleting the context ends the subscription, which also matters because the handler holds a
    // reference to the local list.
    delete context;
    NotificationCenter::defaultCenter()->postNotificationName(QStringLiteral("kA"), QStringLiteral("two"));
    EXPECT_EQ(received, QStringList{QStringLiteral("A:one")});
}

TEST(QueuedCallThread, RunsCallsInArrivalOrderOnItsOwnThreadThenBackOnMain)
{
    QueuedCallThread worker(QStringLiteral("Worker"));
    worker.start();
    QMutex mutex;
    QList<int> order;
    QStringList threadNames;
    bool backOnMain = false;
    for (int i = 0; i < 50; ++i) {
        worker.perform([&, i] {
            QMutexLocker locker(&mutex);
            order << i;
            threadNames << QThread::currentThread()->objectName();
            // Calls run in order, so once the last one has reported back, all 50 entries are in
            // the lists.
            if (i == 49)
                MainThread::perform([&] { backOnMain = MainThread::isMainThread(); });
        });
    }
    ASSERT_TRUE(TestSupport::waitUntil([&] { return backOnMain; }));
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected << i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threadNames.count(QStringLiteral("Worker")), 50);
}

TEST(MainThread, PerformIsQueuedEvenOnTheMainThread)
{
    bool ran = false;
    MainThread::perform([&] { ran = true; });
    // Checked before any event is handled: a direct call would already have set the flag.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ran; }));
}
