/*
 * Lays out rows of text in aligned columns and shortens cells until the lines fit a given width.
 * Rows are stored uncut; render() has columnWidths() measure them all and settle one width per
 * column, then passes each cell through fitted() and pads it. Widths are counted in terminal cells
 * while cuts fall between clusters, so a shortened cell can come out narrower than its column.
 */
#include "TextTable.h"

#include "DisplayWidth.h"

#include <algorithm>
#include <numeric>

namespace {

const QString kEllipsis = QStringLiteral("…");
constexpr qsizetype kEllipsisWidth = 1;
constexpr qsizetype kGap = 2;

using Clusters = QList<DisplayWidth::Cluster>;

// How many clusters from the front fit in the cells.
qsizetype clustersFromFront(const Clusters& clusters, qsizetype cells)
{
    // Stops at the first cluster that would overflow, even if a narrower one follows: clusters of
    // 1, 2 and 1 cells in a space of 2 give 1.
    qsizetype count = 0;
    for (qsizetype used = 0; count < clusters.size() && used + clusters[count].cells <= cells; ++count)
        used += clusters[count].cells;
    return count;
}

// How many clusters from the back fit in the cells.
qsizetype clustersFromBack(const Clusters& clusters, qsizetype cells)
{
    qsizetype count = 0;
    for (qsizetype used = 0; count < clusters.size();) {
        const int next = clusters[clusters.size() - 1 - count].cells;
        if (used + next > cells)
            break;
        used += next;
        ++count;
    }
    return count;
}

}

TextTable::TextTable(QList<Column> columns)
    : m_columns(std::move(columns))
{
    QStringList headings;
    for (const Column& column : m_columns)
        headings.append(column.heading);
    // The headings become the first row, so they widen, are cut and are padded like the rest.
    addRow(headings);
}

void TextTable::addRow(const QStringList& cells)
{
    // Leaves exactly one cell per column, which columnWidths() and render() rely on when they
    // index by position.
    QStringList row = cells.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row.append(QString());
    m_rows.append(std::move(row));
}

qsizetype TextTable::displayWidth(const QString& text)
{
    return DisplayWidth::of(text);
}

QString TextTable::fitted(const QString& text, qsizetype width, Cut cut)
{
    if (cut == Cut::Never || DisplayWidth::of(text) <= width)
        return text;
    // There is no room even for the ellipsis. At width 1, `kept` is 0 and the ellipsis stands
    // alone.
    if (width <= 0)
        return QString();
    const Clusters clusters = DisplayWidth::clusters(text);
    const qsizetype kept = width - kEllipsisWidth;
    const auto positionAfter = [&clusters](qsizetype count) {
        return count == 0 ? 0 : clusters[count - 1].position + clusters[count - 1].length;
    };
    if (cut == Cut::End)
        return text.left(positionAfter(clustersFromFront(clusters, kept))) + kEllipsis;
    // The end keeps the odd cell: it tells file names and identifiers apart; the front takes what the end leaves.
    const qsizetype tail = clustersFromBack(clusters, kept - kept / 2);
    const qsizetype tailStart = tail == 0 ? text.size() : clusters[clusters.size() - tail].position;
    // Width 10 keeps 9 cells, up to 5 of them for the tail. Two-cell characters fill only 4 of
    // those, so the front may use 5 and takes two characters as well: 9 cells in all with the
    // ellipsis.
    const qsizetype front = clustersFromFront(clusters, kept - DisplayWidth::of(text.mid(tailStart)));
    return text.left(positionAfter(front)) + kEllipsis + text.mid(tailStart);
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
    // Widths 30 and 20 with an indent of 2 make a line of 54. To reach 40, the first column gives
    // ten, then both take turns down to 18 and 18; on a tie the leftmost gives.
    for (qsizetype excess = lineWidth() - *width; excess > 0; --excess) {
        // The widest column that can still give a character gives one.
        qsizetype widest = -1;
        for (qsizetype column = 0; column < widths.size(); ++column) {
            const Column& spec = m_columns[column];
            if (spec.cut != Cut::Never && widths[column] > spec.minimumWidth
                && (widest < 0 || widths[column] > widths[widest]))
                widest = column;
        }
        // Every column is at its minimum or may not be cut, so the lines stay wider than asked.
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
        // Empty cells at the end leave padding behind; a row with nothing but blanks loses an
        // indent of spaces too.
        while (line.endsWith(u' '))
            line.chop(1);
        text += line + u'\n';
    }
    return text;
}
