/*
 * Sends all notifications through one Qt signal; each observer's connection compares the name and
 * drops the others. Connections are automatic, so a handler runs in its context object's thread.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>

NotificationCenter* NotificationCenter::defaultCenter()
{
    static NotificationCenter* center = [] {
        auto* created = new NotificationCenter;
        // The first call may come from another thread, whose event loop should not own the centre.
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    }();
    return center;
}

void NotificationCenter::postNotificationName(const QString& name, const QVariant& object)
{
    emit notificationPosted(name, object);
}

QMetaObject::Connection NotificationCenter::addObserver(const QObject* context, const QString& name, Handler handler)
{
    return connect(this, &NotificationCenter::notificationPosted, context,
                   [name, handler = std::move(handler)](const QString& posted, const QVariant& object) {
                       if (posted == name)
                           handler(object);
                   });
}
