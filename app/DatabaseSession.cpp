#include "DatabaseSession.h"

#include "DatabaseConnection.h"

#include <QMetaObject>

DatabaseSession::DatabaseSession(QObject* parent)
    : QObject(parent)
    , m_thread(QStringLiteral("Database"))
    , m_connection(new DatabaseConnection)
{
    // QThread::finished comes from the thread itself, so the connection is closed where it was used.
    connect(&m_thread, &QThread::finished, &m_thread, [connection = m_connection] { delete connection; }, Qt::DirectConnection);
    m_thread.start();
}

DatabaseSession::~DatabaseSession()
{
    m_connection->cancel();
    m_thread.quit();
    m_thread.wait();
}

void DatabaseSession::perform(QObject* receiver, Work work)
{
    DatabaseConnection* connection = m_connection;
    m_thread.perform([this, connection, target = QPointer<QObject>(receiver), work = std::move(work)] {
        Completion completion = work(*connection);
        // The session outlives every call on its thread, so it carries the completion back.
        QMetaObject::invokeMethod(this, [target, completion = std::move(completion)] {
            if (target && completion)
                completion();
        }, Qt::QueuedConnection);
    });
}
