/*
 * Appends JSON tokens to the caller's byte array as the calls come, keeping only a stack of open
 * levels and a flag for a pending key. Keys, values and opening brackets all pass through
 * beforeValue, which settles the comma, line break and indentation. The caller keeps the order: a
 * key before each member's value, one end for each begin. Strings go through appendEscaped, which
 * turns UTF-16 into UTF-8 with JSON escapes.
 */
#include "JsonWriter.h"

namespace {

char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendUnicodeEscape(QByteArray& text, char16_t unit)
{
    const char escape[] = {'\\', 'u', hexDigit(unit >> 12 & 0xF), hexDigit(unit >> 8 & 0xF), hexDigit(unit >> 4 & 0xF),
                           hexDigit(unit & 0xF)};
    text.append(escape, sizeof escape);
}

void appendAscii(QByteArray& text, char16_t unit)
{
    switch (unit) {
    case u'"':
        text += "\\\"";
        return;
    case u'\\':
        text += "\\\\";
        return;
    case u'\b':
        text += "\\b";
        return;
    case u'\f':
        text += "\\f";
        return;
    case u'\n':
        text += "\\n";
        return;
    case u'\r':
        text += "\\r";
        return;
    case u'\t':
        text += "\\t";
        return;
    default:
        if (unit < 0x20)
            appendUnicodeEscape(text, unit);
        else
            text += char(unit);
    }
}

// Takes code points from 0x80 up, as the shortest form here has two bytes: U+00E9 gives C3 A9,
// U+1F600 gives F0 9F 98 80.
void appendUtf8(QByteArray& text, char32_t codePoint)
{
    if (codePoint < 0x800) {
        text += char(0xC0 | codePoint >> 6);
    } else if (codePoint < 0x10000) {
        text += char(0xE0 | codePoint >> 12);
        text += char(0x80 | (codePoint >> 6 & 0x3F));
    } else {
        text += char(0xF0 | codePoint >> 18);
        text += char(0x80 | (codePoint >> 12 & 0x3F));
        text += char(0x80 | (codePoint >> 6 & 0x3F));
    }
    text += char(0x80 | (codePoint & 0x3F));
}

}

JsonWriter::JsonWriter(QByteArray& text, Format format, int startDepth)
    : m_text(text)
    , m_indented(format == Format::Indented)
    , m_startDepth(startDepth)
{
}

void JsonWriter::appendEscaped(QByteArray& text, QStringView string)
{
    const char16_t* unit = string.utf16();
    const char16_t* const end = unit + string.size();
    while (unit != end) {
        // Plain ASCII runs go in whole.
        const char16_t* run = unit;
        while (run != end && *run >= 0x20 && *run < 0x80 && *run != u'"' && *run != u'\\')
            ++run;
        if (run != unit) {
            const qsizetype start = text.size();
            text.resize(start + (run - unit));
            // Taken after the resize, which may move the storage.
            char* out = text.data() + start;
            for (const char16_t* ascii = unit; ascii != run; ++ascii)
                *out++ = char(*ascii);
            unit = run;
            continue;
        }
        // unit is now past current, so the pair test must check for the end before it looks at the
        // second half.
        const char16_t current = *unit++;
        if (current < 0x80) {
            appendAscii(text, current);
        } else if (QChar::isHighSurrogate(current) && unit != end && QChar::isLowSurrogate(*unit)) {
            appendUtf8(text, QChar::surrogateToUcs4(current, *unit++));
        } else if (QChar::isSurrogate(current)) {
            // A lone half of a pair has no UTF-8 form.
            appendUnicodeEscape(text, current);
        } else {
            appendUtf8(text, current);
        }
    }
}

void JsonWriter::beginObject()
{
    begin('{');
}

void JsonWriter::endObject()
{
    end('}');
}

void JsonWriter::beginArray()
{
    begin('[');
}

void JsonWriter::endArray()
{
    end(']');
}

void JsonWriter::key(QStringView name)
{
    beforeValue();
    m_text += '"';
    appendEscaped(m_text, name);
    m_text += m_indented ? "\": " : "\":";
    // Set after beforeValue, which would otherwise clear it, so that the member's value follows on
    // the same line.
    m_afterKey = true;
}

void JsonWriter::value(QStringView text)
{
    beforeValue();
    m_text += '"';
    appendEscaped(m_text, text);
    m_text += '"';
}

void JsonWriter::value(qint64 number)
{
    beforeValue();
    m_text += QByteArray::number(number);
}

void JsonWriter::nullValue()
{
    beforeValue();
    m_text += "null";
}

void JsonWriter::writtenValue(const QByteArray& written)
{
    beforeValue();
    m_text += written;
}

void JsonWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A value outside any object or array has no separator and no indentation.
    if (m_levels.empty())
        return;
    if (m_levels.back())
        m_text += ',';
    m_levels.back() = true;
    if (m_indented) {
        m_text += '\n';
        indent(m_startDepth + int(m_levels.size()));
    }
}

void JsonWriter::begin(char bracket)
{
    beforeValue();
    m_text += bracket;
    // Pushed after beforeValue, which must mark the enclosing level, not this new one, as having a
    // member.
    m_levels.push_back(false);
}

void JsonWriter::end(char bracket)
{
    // Popped first, so the closing bracket is indented like the line that opened it.
    m_levels.pop_back();
    if (m_indented) {
        m_text += '\n';
        indent(m_startDepth + int(m_levels.size()));
    }
    m_text += bracket;
    // Only a whole indented document ends in a line break; a text to be spliced deeper must not.
    if (m_levels.empty() && m_indented && m_startDepth == 0)
        m_text += '\n';
}

void JsonWriter::indent(int depth)
{
    m_text.append(qsizetype(4) * depth, ' ');
}
