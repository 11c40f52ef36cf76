#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariant>

// One reading of an application's preferences file, made off the main thread
// and handed to the viewer whole: the document, or that there is none yet, or
// why it could not be read. The file goes through the guarded open (a regular
// file, not followed through a link, within the reader's size limit) and the
// guarded property-list reader, and only when its folders lie inside the
// container without a symbolic link.
class TWPreferencesReading {
    Q_DECLARE_TR_FUNCTIONS(TWPreferencesReading)

public:
    enum class State { Read, Missing, Unreadable };

    static TWPreferencesReading read(const QString& containerDirectory, const QString& appIdentifier);

    State state() const { return m_state; }
    const QString& path() const { return m_path; }
    // The document when it was read.
    const QVariant& value() const { return m_value; }
    // Why it could not be read ("it is nested more than 512 levels deep"), for "… could not be read: reason".
    const QString& reason() const { return m_reason; }

    // The same state, document and reason.
    bool operator==(const TWPreferencesReading& other) const = default;

private:
    TWPreferencesReading(State state, QString path, QVariant value, QString reason);
    // Why bytes that the reader refused are not a property list it takes.
    static QString refusalOf(const QByteArray& data);

    State m_state;
    QString m_path;
    QVariant m_value;
    QString m_reason;
};
