#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A light symmetric scramble of bytes by a repeating key, and of strings in a
// fixed frame. It hides text from a casual look at a file; it is no encryption.
class Mangle {
public:
    Mangle() = delete;

    // Every byte exclusive-ored with the key's UTF-8 bytes, repeated; the data
    // itself for an empty key. Applying it twice with one key gives the data back.
    static QByteArray mangledDataFromData(const QByteArray& data, const QString& key);
    // The string inside its frame, as UTF-8, scrambled with the key.
    static QByteArray mangledDataWithKey(const QString& string, const QString& key);
    // The string that mangledDataWithKey scrambled: empty for empty data; absent
    // when the unscrambled bytes are not UTF-8 or too short to hold the frame.
    static std::optional<QString> stringFromMangedData(const QByteArray& data, const QString& key);
};
