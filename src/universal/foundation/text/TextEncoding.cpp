/*
 * Maps a character-set name to a Qt or ICU decoder and decodes bytes strictly. The lookup tries Qt
 * first, then ICU, and stores the engine with the converter's own name, so spellings such as
 * "utf8" and "UTF-8" compare equal. Decoding switches on that engine; for ICU it opens a new
 * converter from the stored name on each call. Failure gives an absent text or an encoding without
 * a name.
 */
#include "TextEncoding.h"

#include <QStringConverter>

#include <unicode/ucnv.h>

#include <climits>
#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const QByteArray& name)
{
    // ICU functions return at once when the status passed in already holds a failure, so it must
    // start at zero.
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

std::optional<QString> decodeWithIcu(const QString& name, const QByteArray& bytes)
{
    // ICU counts in 32-bit lengths; a body that large is no text we could show.
    if (bytes.size() > INT_MAX / 2)
        return std::nullopt;
    Converter converter = openConverter(name.toUtf8());
    if (!converter)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    // Stop at the first invalid sequence instead of substituting, so that bad bytes give no text.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;

    const auto sourceLength = static_cast<int32_t>(bytes.size());
    // A first guess at the room needed, in UTF-16 units; ICU reports when it is too small.
    QString text(2 * bytes.size() + 16, Qt::Uninitialized);
    int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                   static_cast<int32_t>(text.size()), bytes.constData(), sourceLength, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        // The overflow status must be cleared or the second call would do nothing. The first call
        // returned the full length needed, and one more unit holds the terminator. Each call
        // resets the converter, so the retry starts from the first byte.
        status = U_ZERO_ERROR;
        text.resize(length + 1);
        length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                               static_cast<int32_t>(text.size()), bytes.constData(), sourceLength, &status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}

}

// The number is read only for Engine::Qt. The other engines leave it at 0, so it does not affect
// their comparison.
TextEncoding::TextEncoding(Engine engine, QString name, int qtEncoding)
    : m_engine(engine)
    , m_name(std::move(name))
    , m_qtEncoding(qtEncoding)
{
}

TextEncoding TextEncoding::utf8()
{
    return TextEncoding(Engine::Qt, QStringLiteral("UTF-8"), QStringConverter::Utf8);
}

TextEncoding TextEncoding::fromIANACharSetName(const QString& name)
{
    const QByteArray trimmed = name.trimmed().toUtf8();
    if (trimmed.isEmpty())
        return TextEncoding(Engine::None, {});

    const std::optional<QStringConverter::Encoding> qtEncoding = QStringConverter::encodingForName(trimmed.constData());
    // "Locale" is Qt's name for the machine's own encoding, not a character set a server can mean.
    if (qtEncoding && *qtEncoding != QStringConverter::System)
        return TextEncoding(Engine::Qt, QString::fromLatin1(QStringConverter::nameForEncoding(*qtEncoding)),
                            *qtEncoding);

    // Opened to learn whether ICU knows the name and what it calls it. The canonical name belongs
    // to the converter, so it is copied while that is still open.
    Converter converter = openConverter(trimmed);
    if (!converter)
        return TextEncoding(Engine::None, {});
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getName(converter.get(), &status);
    if (U_FAILURE(status) || !canonical)
        return TextEncoding(Engine::None, {});
    return TextEncoding(Engine::Icu, QString::fromUtf8(canonical));
}

std::optional<QString> TextEncoding::decode(const QByteArray& bytes) const
{
    switch (m_engine) {
    case Engine::None:
        return std::nullopt;
    case Engine::Qt: {
        // Stateless treats the bytes as a complete text: a sequence cut off at the end is an error
        // instead of being held back for a next call.
        QStringDecoder decoder(static_cast<QStringConverter::Encoding>(m_qtEncoding),
                               QStringConverter::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    case Engine::Icu:
        if (bytes.isEmpty())
            return QString();
        return decodeWithIcu(m_name, bytes);
    }
    return std::nullopt;
}

std::optional<QString> TextEncoding::decodeASCII(const QByteArray& bytes)
{
    for (const char byte : bytes) {
        // Where char is signed, the byte 0x80 is -128 and would pass the comparison without the
        // cast.
        if (static_cast<unsigned char>(byte) > 0x7f)
            return std::nullopt;
    }
    return QString::fromLatin1(bytes);
}
