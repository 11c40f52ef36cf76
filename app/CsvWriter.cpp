/*
 * Turns a list of texts into one record, quoting a field where its content calls for it.
 */
#include "CsvWriter.h"

QString CsvWriter::field(const QString& text)
{
    const bool quoted = text.contains(u',') || text.contains(u'"') || text.contains(u'\r') || text.contains(u'\n')
        || text.startsWith(u' ') || text.endsWith(u' ');
    if (!quoted)
        return text;
    QString doubled = text;
    // Doubling comes before the outer pair: say "hi" grows from 8 characters to 10, then 12.
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QByteArray CsvWriter::line(const QStringList& fields)
{
    QStringList written;
    written.reserve(fields.size());
    for (const QString& text : fields)
        written << field(text);
    return written.join(u',').toUtf8() + "\r\n";
}
