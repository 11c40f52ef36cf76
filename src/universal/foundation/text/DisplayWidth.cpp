/*
 * Splits text into grapheme clusters with Qt's boundary finder and gives each a cell width from
 * ICU's character properties. The clusters are cut end to start, so together they cover the text
 * without gaps, and the total width is their sum.
 */
#include "DisplayWidth.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

namespace {

constexpr char32_t kEmojiPresentationSelector = 0xFE0F;

bool isZeroWidth(char32_t codePoint)
{
    const int8_t category = u_charType(UChar32(codePoint));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR
        || (codePoint >= 0x1160 && codePoint <= 0x11FF);
}

bool isWide(char32_t codePoint)
{
    const int width = u_getIntPropertyValue(UChar32(codePoint), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH
        || u_hasBinaryProperty(UChar32(codePoint), UCHAR_EMOJI_PRESENTATION);
}

int cellsOf(QStringView cluster)
{
    const QList<uint> codePoints = cluster.toUcs4();
    if (codePoints.isEmpty())
        return 0;
    const char32_t first = codePoints.first();
    if (isWide(first))
        return 2;
    // A character that is narrow by itself, such as U+2764, takes two cells once the selector in
    // its cluster asks for the picture form.
    if (codePoints.contains(kEmojiPresentationSelector) && u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI))
        return 2;
    // One visible code point is enough for a cell: "e" with a combining accent gives 1, a lone
    // accent 0.
    for (const uint codePoint : codePoints) {
        if (!isZeroWidth(codePoint))
            return 1;
    }
    return 0;
}

}

QList<DisplayWidth::Cluster> DisplayWidth::clusters(const QString& text)
{
    QList<Cluster> found;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // The finder answers -1 when it has no further boundary; taking the rest keeps the loop
        // moving.
        if (end <= start)
            end = text.size();
        found.append({start, end - start, cellsOf(QStringView(text).mid(start, end - start))});
        start = end;
    }
    return found;
}

qsizetype DisplayWidth::of(const QString& text)
{
    qsizetype cells = 0;
    for (const Cluster& cluster : clusters(text))
        cells += cluster.cells;
    return cells;
}
