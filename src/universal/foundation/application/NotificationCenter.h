#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The default notification centre: named notifications with an optional
// object, posted and observed on the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QVariant& object)>;

    static NotificationCenter* defaultCenter();

    void postNotificationName(const QString& name, const QVariant& object = {});
    // Calls the handler for each notification of that name for as long as the context object lives.
    QMetaObject::Connection addObserver(const QObject* context, const QString& name, Handler handler);

signals:
    void notificationPosted(const QString& name, const QVariant& object);

private:
    NotificationCenter() = default;
};
