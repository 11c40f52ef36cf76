/*
 * Puts a string in a frame, encodes it as UTF-8 and combines it with a repeating key; reading back
 * undoes these steps in reverse order through the same byte function.
 */
#include "Mangle.h"

#include <QStringDecoder>

namespace {

// The frame around a scrambled string; it is not checked when reading back.
constexpr QLatin1StringView kFramePrefix("Tw");
constexpr QLatin1StringView kFrameSuffix("nk;");

}

QByteArray Mangle::mangledDataFromData(const QByteArray& data, const QString& key)
{
    // An empty key would make the modulo below divide by zero.
    if (key.isEmpty())
        return data;
    const QByteArray keyBytes = key.toUtf8();
    QByteArray result = data;
    for (qsizetype i = 0; i < result.size(); ++i)
        result[i] = char(result[i] ^ keyBytes[i % keyBytes.size()]);
    return result;
}

QByteArray Mangle::mangledDataWithKey(const QString& string, const QString& key)
{
    return mangledDataFromData((kFramePrefix + string + kFrameSuffix).toUtf8(), key);
}

std::optional<QString> Mangle::stringFromMangedData(const QByteArray& data, const QString& key)
{
    if (data.isEmpty())
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder runs when its result is converted to QString, so this type makes hasError below
    // report on these bytes.
    const QString framed = utf8(mangledDataFromData(data, key));
    if (utf8.hasError())
        return std::nullopt;
    const qsizetype frameLength = kFramePrefix.size() + kFrameSuffix.size();
    // The frame takes 2 + 3 characters: five give the empty string, fewer would make the length
    // below negative.
    if (framed.size() < frameLength)
        return std::nullopt;
    return framed.mid(kFramePrefix.size(), framed.size() - frameLength);
}
