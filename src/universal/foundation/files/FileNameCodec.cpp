/*
 * Converts file names between raw bytes and QString so that even invalid UTF-8 survives the round
 * trip. decode checks each sequence strictly and escapes a byte that fits none as a lone low
 * surrogate; encode reverses this, and systemPath and fileUrl build on it. The bytes 41 FF 42
 * become A, U+DCFF, B and encode to 41 FF 42 again. displayText is a one-way exit, since its
 * result no longer leads back to the file.
 */
#include "FileNameCodec.h"

#include <algorithm>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacementCharacter = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at bytes[index] (its
// code point in codePoint), or 0 when the bytes there are no valid sequence:
// overlong forms, encoded surrogates and values above U+10FFFF are invalid.
int validSequenceLength(const QByteArray& bytes, qsizetype index, char32_t& codePoint)
{
    // char may be signed, and a byte such as 0xE2 would then be negative and fail the range tests.
    const auto byteAt = [&bytes](qsizetype position) { return static_cast<unsigned char>(bytes.at(position)); };
    const unsigned char lead = byteAt(index);
    int length = 0;
    // The range allowed for the second byte; some lead bytes narrow it. ED B3 BF would otherwise
    // pass as U+DCFF, the very escape for a lone byte FF, and encode could not tell the two apart.
    unsigned char lowest = 0x80;
    unsigned char highest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            lowest = 0xA0;
        else if (lead == 0xED)
            highest = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            lowest = 0x90;
        else if (lead == 0xF4)
            highest = 0x8F;
    } else {
        return 0;
    }
    if (index + length > bytes.size())
        return 0;
    const unsigned char second = byteAt(index + 1);
    if (second < lowest || second > highest)
        return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    codePoint = (codePoint << 6) | (second & 0x3F);
    for (int offset = 2; offset < length; ++offset) {
        const unsigned char next = byteAt(index + offset);
        if (!isContinuation(next))
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return length;
}

bool holdsSurrogate(const QString& text)
{
    for (const QChar character : text) {
        if (character.isSurrogate())
            return true;
    }
    return false;
}

// Expects a code point up to U+10FFFF and picks the shortest form: U+00E9 becomes C3 A9.
void appendUtf8(QByteArray& bytes, char32_t codePoint)
{
    const auto append = [&bytes](char32_t value) { bytes.append(static_cast<char>(value)); };
    if (codePoint < 0x80) {
        append(codePoint);
    } else if (codePoint < 0x800) {
        append(0xC0 | (codePoint >> 6));
        append(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        append(0xE0 | (codePoint >> 12));
        append(0x80 | ((codePoint >> 6) & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    } else {
        append(0xF0 | (codePoint >> 18));
        append(0x80 | ((codePoint >> 12) & 0x3F));
        append(0x80 | ((codePoint >> 6) & 0x3F));
        append(0x80 | (codePoint & 0x3F));
    }
}

}

QString FileNameCodec::decode(const QByteArray& bytes)
{
    // Most names are plain ASCII, which Qt widens fastest.
    if (std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; }))
        return QString::fromLatin1(bytes);
    QString text;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes.
    text.reserve(bytes.size());
    qsizetype index = 0;
    while (index < bytes.size()) {
        const unsigned char byte = static_cast<unsigned char>(bytes.at(index));
        if (byte < 0x80) {
            text.append(QChar(char16_t(byte)));
            ++index;
            continue;
        }
        char32_t codePoint = 0;
        const int length = validSequenceLength(bytes, index, codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + byte)));
            // Only one byte is skipped, so that valid text right after it is still found: E2 82 41
            // gives U+DCE2, U+DC82 and A.
            ++index;
            continue;
        }
        text.append(QChar::fromUcs4(codePoint));
        index += length;
    }
    return text;
}

QString FileNameCodec::decode(const char* bytes)
{
    return decode(QByteArray(bytes));
}

QByteArray FileNameCodec::encode(const QString& text)
{
    if (!holdsSurrogate(text))
        return text.toUtf8();
    QByteArray bytes;
    // One unit needs at most three bytes, and a surrogate pair four for its two units.
    bytes.reserve(text.size() * 3);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = text.at(index).unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+1F480 is D83D DC80, and its DC80 is not a byte 80.
        if (QChar::isHighSurrogate(unit) && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, text.at(index + 1).unicode()));
            ++index;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes.append(static_cast<char>(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, kReplacementCharacter);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::optional<QByteArray> FileNameCodec::systemPath(const QString& path)
{
    QByteArray bytes = encode(path);
    // System calls stop at the first null byte.
    if (bytes.contains('\0'))
        return std::nullopt;
    return bytes;
}

QString FileNameCodec::displayText(const QString& text)
{
    if (!holdsSurrogate(text))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        // A proper pair is one character and stays whole; only surrogates outside a pair are
        // replaced.
        if (character.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            shown.append(character);
            shown.append(text.at(++index));
        } else if (character.isSurrogate()) {
            shown.append(QChar(kReplacementCharacter));
        } else {
            shown.append(character);
        }
    }
    return shown;
}

QUrl FileNameCodec::fileUrl(const QString& path)
{
    // A relative path goes through displayText, so its undecodable bytes are not kept in the URL.
    if (!path.startsWith(u'/'))
        return QUrl::fromLocalFile(displayText(path));
    return QUrl::fromEncoded(QByteArray("file://") + encode(path).toPercentEncoding("/"), QUrl::StrictMode);
}
