#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <vector>

// Writes JSON text straight into a byte array, value by value, as
// QJsonDocument::toJson would print the same values: the same escapes, the
// same indentation of four spaces per level, "[\n    ]" for an empty
// indented array. No tree is built, so a large document costs one pass.
//
// The caller gives an object's keys in the order they are to stand (a
// QJsonObject prints them sorted). `startDepth` places the text inside a
// larger indented document: the values are indented as they would be that
// many levels down, so the text can be spliced in as it is.
class JsonWriter {
public:
    enum class Format { Indented, Compact };

    JsonWriter(QByteArray& text, Format format, int startDepth = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the current object.
    void key(QStringView name);

    void value(QStringView text);
    void value(qint64 number);
    void nullValue();
    // An element written earlier by a writer of the same format at this depth, put in as it stands.
    void writtenValue(const QByteArray& written);

    // The text of a string as it stands between the quotes.
    static void appendEscaped(QByteArray& text, QStringView string);

private:
    // Before a value: the separator and the indentation its place asks for, unless it follows a key.
    void beforeValue();
    void begin(char bracket);
    void end(char bracket);
    void indent(int depth);

    QByteArray& m_text;
    const bool m_indented;
    const int m_startDepth;
    // For each open object or array, whether it has a member yet.
    std::vector<bool> m_levels;
    bool m_afterKey = false;
};
