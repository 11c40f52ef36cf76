#include "SystemLog.h"

#include <QMutex>
#include <QMutexLocker>

#include <syslog.h>

namespace {

QMutex& handlerMutex()
{
    static QMutex mutex;
    return mutex;
}

SystemLog::Handler& currentHandler()
{
    static SystemLog::Handler handler;
    return handler;
}

}

void SystemLog::write(const QString& message)
{
    QMutexLocker locker(&handlerMutex());
    if (currentHandler()) {
        currentHandler()(message);
        return;
    }
    ::syslog(LOG_USER | LOG_ERR, "%s", message.toUtf8().constData());
}

void SystemLog::setHandler(Handler handler)
{
    QMutexLocker locker(&handlerMutex());
    currentHandler() = std::move(handler);
}
