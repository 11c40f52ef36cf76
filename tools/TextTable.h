#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Rows of cells printed in columns as wide as their widest cell, two spaces
// apart. Given a width, the table fits it: the columns that may be cut give
// up characters, the widest first and none below its minimum, and a cut cell
// ends in (or, for texts whose end tells them apart, holds in its middle) an
// ellipsis. Widths count terminal cells (DisplayWidth), and a cut never
// splits a user-perceived character.
class TextTable {
public:
    enum class Cut { Never, End, Middle };
    struct Column {
        QString heading;
        Cut cut = Cut::Never;
        qsizetype minimumWidth = 0;
    };

    explicit TextTable(QList<Column> columns);

    // Cells beyond the columns are ignored, missing ones are empty.
    void addRow(const QStringList& cells);
    // Each line starts with the indent; without a width nothing is cut.
    QString render(const QString& indent, std::optional<qsizetype> width) const;

    // The terminal cells the text takes.
    static qsizetype displayWidth(const QString& text);
    // The text cut to at most that many cells, the cut marked with "…"; the text itself when it fits.
    static QString fitted(const QString& text, qsizetype width, Cut cut);

private:
    QList<qsizetype> columnWidths(qsizetype indentWidth, std::optional<qsizetype> width) const;

    QList<Column> m_columns;
    QList<QStringList> m_rows;
};
