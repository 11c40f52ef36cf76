#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// File names as the file system has them, carried in QString.
//
// A Unix file name is bytes, not text: a name that is not valid UTF-8 must
// still lead back to the same file. decode() keeps every byte that is not
// part of a valid UTF-8 sequence as the lone low surrogate U+DC00 plus the
// byte (0x80 to 0xFF), which no decoded name holds otherwise, and encode()
// turns those back into the byte. Paths built from decoded names with plain
// text operations therefore encode to the exact bytes of the real path.
//
// Every place that hands a path to the operating system goes through
// encode(); every place that shows a name to a person, or writes it as text,
// uses displayText().
class FileNameCodec {
public:
    // The bytes of a name or path as text; undecodable bytes become U+DC80 to U+DCFF.
    static QString decode(const QByteArray& bytes);
    static QString decode(const char* bytes);
    // The inverse of decode(): the exact bytes again. Other lone surrogates,
    // which decode() never makes, become the replacement character.
    static QByteArray encode(const QString& text);
    // The bytes the system calls take; absent for a text holding U+0000,
    // which would otherwise name a shorter path than the one asked for.
    static std::optional<QByteArray> systemPath(const QString& path);

    // The text as shown to people: every lone surrogate (an undecodable byte) becomes U+FFFD.
    static QString displayText(const QString& text);

    // The file: URL of an absolute path, percent-encoded from its exact bytes.
    static QUrl fileUrl(const QString& path);
};
