#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A character set in which bytes are decoded to text. Any IANA name that Qt
// or ICU knows can be used; an unknown name gives an invalid encoding, which
// decodes nothing.
class TextEncoding {
public:
    static TextEncoding utf8();
    // The encoding of an IANA character-set name such as "utf-8", "ISO-8859-1",
    // "Shift_JIS" or "windows-1251" (case and punctuation as the registries allow).
    static TextEncoding fromIANACharSetName(const QString& name);

    bool isValid() const { return !m_name.isEmpty(); }
    // The converter's own name for the encoding; empty when invalid.
    const QString& name() const { return m_name; }

    // The text the bytes encode; absent when the encoding is invalid or the
    // bytes are not a valid sequence in it. No bytes decode to the empty text.
    std::optional<QString> decode(const QByteArray& bytes) const;
    // 7-bit ASCII: absent as soon as one byte has its high bit set.
    static std::optional<QString> decodeASCII(const QByteArray& bytes);

    bool operator==(const TextEncoding& other) const = default;

private:
    enum class Engine { None, Qt, Icu };

    TextEncoding(Engine engine, QString name, int qtEncoding = 0);

    Engine m_engine = Engine::None;
    QString m_name;
    int m_qtEncoding = 0;
};
