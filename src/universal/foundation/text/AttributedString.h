#pragma once

#include "Formatter.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// Styled text as a list of runs, each a piece of text with one attribute set
// (attribute name to value, e.g. "font" or "color"). Neighbouring runs with
// equal attributes are merged as text is appended. The user interface turns
// the runs into whatever its widgets display.
class AttributedString {
public:
    struct Run {
        QString text;
        QVariantMap attributes;
        bool operator==(const Run&) const = default;
    };

    AttributedString() = default;
    AttributedString(const QString& text, const QVariantMap& attributes);

    // The printf-style text of Formatter, all in one attribute set.
    template <typename Format, typename... Args>
    static AttributedString attributedStringWithFormat(const QVariantMap& attributes, const Format& format,
                                                       const Args&... arguments)
    {
        return AttributedString(Formatter::format(format, arguments...), attributes);
    }
    static AttributedString attributedStringWithString(const QVariantMap& attributes, const QString& string);

    void append(const QString& text, const QVariantMap& attributes);
    void append(const AttributedString& other);

    // The text without its styles.
    QString string() const;
    const QList<Run>& runs() const { return m_runs; }
    bool isEmpty() const { return m_runs.isEmpty(); }

    bool operator==(const AttributedString&) const = default;

private:
    QList<Run> m_runs;
};
