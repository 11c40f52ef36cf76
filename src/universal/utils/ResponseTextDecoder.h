#pragma once

#include "TextEncoding.h"

#include <QByteArray>
#include <QString>

#include <optional>

// How a response body becomes the text a RemoteDownload hands on: decoded
// in the character set its Content-Type names (UTF-8 when it names none),
// 7-bit ASCII as the last resort. Both header and body are the server's, so
// any bytes at all must give an answer.
class ResponseTextDecoder {
public:
    // The character set a Content-Type value names, such as "text/plain; charset=ISO-8859-1".
    static std::optional<QString> charsetName(const QByteArray& contentType);
    // The encoding of that character set; UTF-8 when it names none, an
    // invalid encoding when it names one nobody knows.
    static TextEncoding encodingForContentType(const QByteArray& contentType);
    // The body as text: the empty text for no bytes; absent when the bytes
    // are neither valid in the encoding nor 7-bit ASCII.
    static std::optional<QString> text(const QByteArray& body, const TextEncoding& encoding);
};
