#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;

// Reads the part of RTF that hand-written help texts use: groups, bold,
// italic and underline, paragraphs (\par), line breaks (\line), tabs, a font
// table whose fixed-pitch fonts mark code, font sizes (\fs) and the \'hh and
// \uN escapes. Other control words and destinations are skipped. The reader
// keeps no recursion and no limit is reached by deep nesting; any input,
// however broken, reads to its end.
class RtfReader {
public:
    // The character attributes of one run of text.
    struct Style {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool monospace = false;
        QString fontFamily;
        double pointSize = 12;

        bool operator==(const Style&) const = default;
    };

    struct Run {
        QString text;
        Style style;

        bool operator==(const Run&) const = default;
    };

    // A paragraph is its runs; \line appears in a run as U+2028, \tab as U+0009.
    using Paragraph = QList<Run>;

    RtfReader() = delete;

    // The paragraphs of an RTF document; absent when the data does not begin as one ("{\rtf").
    static std::optional<QList<Paragraph>> paragraphsFromData(QByteArrayView data);
    // The same text as a document for a text view; null when the data is not RTF.
    static std::unique_ptr<QTextDocument> documentFromData(QByteArrayView data);
};
