#include "TextTable.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace {

const QString kEllipsis = QStringLiteral("…");
constexpr qsizetype kGap = 2;

// The positions at which the text may be cut: the grapheme cluster boundaries, both ends included.
QList<qsizetype> boundaries(const QString& text)
{
    QList<qsizetype> positions{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        positions.append(finder.position());
    if (positions.last() != text.size())
        positions.append(text.size());
    return positions;
}

}

TextTable::TextTable(QList<Column> columns)
    : m_columns(std::move(columns))
{
    QStringList headings;
    for (const Column& column : m_columns)
        headings.append(column.heading);
    addRow(headings);
}

void TextTable::addRow(const QStringList& cells)
{
    QStringList row = cells.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row.append(QString());
    m_rows.append(std::move(row));
}

qsizetype TextTable::displayWidth(const QString& text)
{
    return boundaries(text).size() - 1;
}

QString TextTable::fitted(const QString& text, qsizetype width, Cut cut)
{
    const QList<qsizetype> positions = boundaries(text);
    const qsizetype characters = positions.size() - 1;
    if (characters <= width || cut == Cut::Never)
        return text;
    if (width <= 0)
        return QString();
    const qsizetype kept = width - 1;
    if (cut == Cut::End)
        return text.left(positions[kept]) + kEllipsis;
    // The end keeps the odd character: it tells file names and identifiers apart.
    const qsizetype head = kept / 2;
    const qsizetype tail = kept - head;
    return text.left(positions[head]) + kEllipsis + text.mid(positions[characters - tail]);
}

QList<qsizetype> TextTable::columnWidths(qsizetype indentWidth, std::optional<qsizetype> width) const
{
    QList<qsizetype> widths(m_columns.size(), 0);
    for (const QStringList& row : m_rows) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], displayWidth(row[column]));
    }
    if (!width)
        return widths;
    const auto lineWidth = [&] {
        return indentWidth + std::accumulate(widths.begin(), widths.end(), qsizetype(0)) + kGap * (widths.size() - 1);
    };
    for (qsizetype excess = lineWidth() - *width; excess > 0; --excess) {
        // The widest column that can still give a character gives one.
        qsizetype widest = -1;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const Column& spec = m_columns[column];
            if (spec.cut != Cut::Never && widths[column] > spec.minimumWidth
                && (widest < 0 || widths[column] > widths[widest]))
                widest = column;
        }
        if (widest < 0)
            break;
        --widths[widest];
    }
    return widths;
}

QString TextTable::render(const QString& indent, std::optional<qsizetype> width) const
{
    const QList<qsizetype> widths = columnWidths(displayWidth(indent), width);
    QString text;
    for (const QStringList& row : m_rows) {
        QString line = indent;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const QString cell = fitted(row[column], widths[column], m_columns[column].cut);
            line += cell;
            if (column + 1 < row.size())
                line += QString(widths[column] - displayWidth(cell) + kGap, u' ');
        }
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}
