/*
 * Server text is made fit for a window, a URL or an integer field by walking its UTF-16 units. The
 * three functions keep no state and do not call each other, so a caller that needs both
 * replacement and a length limit applies them in turn.
 */
#include "ServerText.h"

#include <algorithm>
#include <climits>

QString ServerText::shortened(const QString& text, qsizetype maximum)
{
    if (text.size() <= maximum)
        return text;
    const QString ellipsis = QStringLiteral(u"\u2026");
    qsizetype kept = std::max<qsizetype>(0, maximum - ellipsis.size());
    // A cut right after a high surrogate would leave half a character, so the result is then one
    // unit shorter than maximum.
    if (kept > 0 && text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + ellipsis;
}

QString ServerText::withoutNoncharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        char32_t codePoint = text[index].unicode();
        const bool pair = text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate();
        if (pair)
            codePoint = QChar::surrogateToUcs4(text[index], text[index + 1]);
        if (QChar::isNonCharacter(codePoint))
            kept += QChar(QChar::ReplacementCharacter);
        else
            kept += QStringView(text).mid(index, pair ? 2 : 1);
        index += pair ? 1 : 0;
    }
    return kept;
}

long long ServerText::leadingInteger(QStringView text)
{
    qsizetype index = 0;
    while (index < text.size() && text[index].isSpace())
        ++index;
    bool negative = false;
    if (index < text.size() && (text[index] == u'-' || text[index] == u'+')) {
        negative = text[index] == u'-';
        ++index;
    }
    unsigned long long magnitude = 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    for (; index < text.size() && text[index] >= u'0' && text[index] <= u'9'; ++index) {
        const unsigned digit = text[index].unicode() - u'0';
        // This is the test magnitude * 10 + digit > limit, rearranged so that nothing overflows;
        // once at limit, further digits leave it there.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    // The magnitude of LLONG_MIN does not fit a long long, so it cannot be cast and then negated.
    if (negative)
        return magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MIN : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}
