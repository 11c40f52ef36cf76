#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the messages Qt logs on this thread while it lives, instead of
// letting them through: the image library's warnings arrive that way, and a
// broken icon should be one line of our log, not lines on the standard
// error. Other threads' messages pass on to the handler that was there
// before. Captures nest; the innermost collects.
class TWMessageCapture {
public:
    TWMessageCapture();
    ~TWMessageCapture();
    TWMessageCapture(const TWMessageCapture&) = delete;
    TWMessageCapture& operator=(const TWMessageCapture&) = delete;

    const QStringList& messages() const { return m_messages; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_messages;
    TWMessageCapture* m_outer;
};
