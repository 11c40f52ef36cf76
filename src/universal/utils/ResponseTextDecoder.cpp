/*
 * Picks the encoding from a Content-Type value and decodes a body with it, trying ASCII when that
 * fails.
 */
#include "ResponseTextDecoder.h"

#include <QList>

std::optional<QString> ResponseTextDecoder::charsetName(const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type. The first charset parameter decides: text/html; Charset="utf-8"
    // gives utf-8, and an empty value counts as none.
    for (qsizetype index = 1; index < parts.size(); ++index) {
        const QByteArray parameter = parts[index].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().compare("charset", Qt::CaseInsensitive) != 0)
            continue;
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        if (value.isEmpty())
            return std::nullopt;
        return QString::fromLatin1(value);
    }
    return std::nullopt;
}

TextEncoding ResponseTextDecoder::encodingForContentType(const QByteArray& contentType)
{
    const std::optional<QString> charset = charsetName(contentType);
    return charset ? TextEncoding::fromIANACharSetName(*charset) : TextEncoding::utf8();
}

std::optional<QString> ResponseTextDecoder::text(const QByteArray& body, const TextEncoding& encoding)
{
    // An empty body gives an empty string, which callers can tell from the absent result of a
    // failed decoding.
    if (body.isEmpty())
        return QString();
    if (std::optional<QString> decoded = encoding.decode(body))
        return decoded;
    return TextEncoding::decodeASCII(body);
}
