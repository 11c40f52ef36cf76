// Feeds arbitrary bytes to the decoding of an HTTP reply, as RemoteDownload
// does it: the first line is the Content-Type header (any charset name at
// all reaches the converters), the rest is the body. The decoding must
// answer text or nothing, never crash; an empty body is the empty text and
// a 7-bit ASCII body always has a text.
// Run through scripts/fuzz (seeds in fuzz/corpus/HttpReplyDecodingFuzzer).

#include "ResponseTextDecoder.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf('\n');
    const QByteArray contentType = lineEnd < 0 ? input : input.left(lineEnd);
    const QByteArray body = lineEnd < 0 ? QByteArray() : input.mid(lineEnd + 1);

    const TextEncoding encoding = ResponseTextDecoder::encodingForContentType(contentType);
    const std::optional<QString> text = ResponseTextDecoder::text(body, encoding);
    if (body.isEmpty() && (!text || !text->isEmpty()))
        std::abort();
    const bool ascii = std::all_of(body.cbegin(), body.cend(), [](char byte) { return (byte & 0x80) == 0; });
    if (ascii && !text)
        std::abort();
    return 0;
}
