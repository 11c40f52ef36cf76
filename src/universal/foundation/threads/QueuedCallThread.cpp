/*
 * Runs work on this thread by queuing calls to a context object moved onto it.
 */
#include "QueuedCallThread.h"

#include <QMetaObject>

QueuedCallThread::QueuedCallThread(const QString& name, QObject* parent)
    : QThread(parent)
    , m_context(new QObject)
{
    setObjectName(name);
    m_context->moveToThread(this);
}

QueuedCallThread::~QueuedCallThread()
{
    quit();
    wait();
    // Deleted after wait(), when no call can still be running on it.
    delete m_context;
}

void QueuedCallThread::perform(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}
