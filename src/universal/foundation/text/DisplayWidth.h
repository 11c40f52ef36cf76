#pragma once

#include <QList>
#include <QString>

// How many terminal cells a text takes, by user-perceived character
// (grapheme cluster): two for East Asian wide and fullwidth characters and
// for emoji shown as pictures, none for a cluster of only combining marks or
// format characters, one for everything else (ambiguous widths count as one,
// as in most terminals outside East Asian locales).
class DisplayWidth {
public:
    struct Cluster {
        qsizetype position = 0;
        qsizetype length = 0;
        int cells = 1;
    };

    // The grapheme clusters of the text in order, each with its width in cells.
    static QList<Cluster> clusters(const QString& text);
    // The cells of the whole text.
    static qsizetype of(const QString& text);
};
