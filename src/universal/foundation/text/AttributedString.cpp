/*
 * Builds styled text run by run; the constructor and both overloads of append end in one merging
 * step, so appending adds no empty run and no two neighbours with equal attributes.
 */
#include "AttributedString.h"

AttributedString::AttributedString(const QString& text, const QVariantMap& attributes)
{
    append(text, attributes);
}

AttributedString AttributedString::attributedStringWithString(const QVariantMap& attributes, const QString& string)
{
    return AttributedString(string, attributes);
}

void AttributedString::append(const QString& text, const QVariantMap& attributes)
{
    if (text.isEmpty())
        return;
    // Appending "a" and then "b" with equal attributes leaves one run "ab".
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().text += text;
    else
        m_runs.append(Run{text, attributes});
}

void AttributedString::append(const AttributedString& other)
{
    for (const Run& run : other.m_runs)
        append(run.text, run.attributes);
}

QString AttributedString::string() const
{
    QString text;
    for (const Run& run : m_runs)
        text += run.text;
    return text;
}
