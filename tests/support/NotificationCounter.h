#pragma once

#include <QObject>
#include <QString>

// Counts the notifications of one name on the default centre while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(const QString& name);

    int count = 0;

private:
    QObject m_context;
};
