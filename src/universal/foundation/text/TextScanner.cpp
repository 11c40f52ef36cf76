/*
 * Reads tokens by moving one position forward through a text. A scan remembers the position, skips
 * whitespace, measures a candidate, and then either steps past it or goes back to the start.
 * Numbers are measured first and converted afterwards, so a number followed by other text, such as
 * "12px", still scans.
 */
#include "TextScanner.h"

#include <charconv>

namespace {

// The whole text as one number, or nothing. from_chars takes no leading "+"
// and ignores the C locale, unlike strtod.
template <typename Number>
std::optional<Number> parsedNumber(QByteArray number)
{
    if (number.startsWith('+'))
        number.remove(0, 1);
    Number value {};
    const auto [end, error] = std::from_chars(number.constData(), number.constData() + number.size(), value);
    // All characters must be used and the value must fit; an empty text, which stands for a
    // measured length of 0, gives nothing too.
    if (number.isEmpty() || error != std::errc() || end != number.constData() + number.size())
        return std::nullopt;
    return value;
}

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept digits of other scripts, which are lost in the Latin-1 text
    // given to the parser.
    return c >= u'0' && c <= u'9';
}

}

TextScanner::TextScanner(QString text)
    : m_text(std::move(text))
{
}

bool TextScanner::isAtEnd() const
{
    // Looks ahead on a copy, so trailing blanks count as the end but scanLocation does not move.
    qsizetype index = m_position;
    while (index < m_text.size() && m_text[index].isSpace())
        ++index;
    return index >= m_text.size();
}

void TextScanner::skipWhitespace()
{
    while (m_position < m_text.size() && m_text[m_position].isSpace())
        ++m_position;
}

qsizetype TextScanner::digitsFrom(qsizetype index) const
{
    qsizetype end = index;
    while (end < m_text.size() && isAsciiDigit(m_text[end]))
        ++end;
    return end - index;
}

// Measures the longest number at the position without converting it: "12.5e3x" gives 6 with a
// fraction allowed and 2 without. Requiring a digit also keeps out words like "inf", which
// from_chars would accept.
qsizetype TextScanner::numberLength(bool allowFraction) const
{
    qsizetype index = m_position;
    if (index < m_text.size() && (m_text[index] == u'+' || m_text[index] == u'-'))
        ++index;
    const qsizetype integerDigits = digitsFrom(index);
    index += integerDigits;
    qsizetype fractionDigits = 0;
    if (allowFraction && index < m_text.size() && m_text[index] == u'.') {
        fractionDigits = digitsFrom(index + 1);
        // The dot needs a digit on at least one side: "5." and ".5" both measure 2, "." measures
        // 0.
        if (integerDigits > 0 || fractionDigits > 0)
            index += 1 + fractionDigits;
    }
    if (integerDigits == 0 && fractionDigits == 0)
        return 0;
    if (allowFraction && index < m_text.size() && (m_text[index] == u'e' || m_text[index] == u'E')) {
        qsizetype exponent = index + 1;
        if (exponent < m_text.size() && (m_text[exponent] == u'+' || m_text[exponent] == u'-'))
            ++exponent;
        const qsizetype exponentDigits = digitsFrom(exponent);
        // An "e" without digits after it is not part of the number, so "2em" measures 1 and leaves
        // "em" for the next scan.
        if (exponentDigits > 0)
            index = exponent + exponentDigits;
    }
    return index - m_position;
}

std::optional<double> TextScanner::scanDouble()
{
    const qsizetype start = m_position;
    skipWhitespace();
    const qsizetype length = numberLength(true);
    const std::optional<double> value = parsedNumber<double>(m_text.mid(m_position, length).toLatin1());
    m_position = value ? m_position + length : start;
    return value;
}

std::optional<qint64> TextScanner::scanInteger()
{
    const qsizetype start = m_position;
    skipWhitespace();
    const qsizetype length = numberLength(false);
    const std::optional<qint64> value = parsedNumber<qint64>(m_text.mid(m_position, length).toLatin1());
    // 9223372036854775808, one above the largest qint64, gives nothing and stays unread, so
    // scanDouble can still take it.
    m_position = value ? m_position + length : start;
    return value;
}

bool TextScanner::scanString(const QString& text)
{
    const qsizetype start = m_position;
    skipWhitespace();
    // An empty text would match without moving the position, so a loop over matches would never
    // end.
    if (text.isEmpty() || !QStringView(m_text).mid(m_position).startsWith(text)) {
        m_position = start;
        return false;
    }
    // No word boundary is required: "in" also matches the front of "inch".
    m_position += text.size();
    return true;
}

std::optional<QString> TextScanner::scanUpToWhitespace()
{
    return scanCharacters([](QChar c) { return !c.isSpace(); });
}

std::optional<QString> TextScanner::scanCharacters(const std::function<bool(QChar)>& accepts)
{
    const qsizetype start = m_position;
    skipWhitespace();
    qsizetype end = m_position;
    // Blanks are skipped only before the token; a test that accepts them keeps those inside, so "
    // a b" can give "a b".
    while (end < m_text.size() && accepts(m_text[end]))
        ++end;
    if (end == m_position) {
        m_position = start;
        return std::nullopt;
    }
    const QString token = m_text.mid(m_position, end - m_position);
    m_position = end;
    return token;
}
