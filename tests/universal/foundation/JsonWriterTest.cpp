/*
 * Holds JsonWriter to the bytes Qt's own QJsonDocument prints. The same document exists twice,
 * once as Qt values and once as a run of writer calls, and both sides draw on kTexts. They have to
 * be changed together, with keys in ascending order, because QJsonObject sorts its keys while the
 * calls follow the order written here.
 */
#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Format = JsonWriter::Format;

// Texts whose escapes differ between writers: quotes and backslashes,
// every named escape, other control characters, DEL, text beyond ASCII
// (two, three and four bytes of UTF-8) and a lone half of a surrogate pair.
const QStringList kTexts = {
    QString(),
    QStringLiteral("plain"),
    QStringLiteral("quote \" backslash \\ slash /"),
    QStringLiteral("\b\f\n\r\t"),
    QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F),
    QStringLiteral("é ß € ✓"),
    QString::fromUcs4(U"\U0001F600 \U00010348"),
    QString(QChar(0xD800)) + u'x' + QChar(0xDFFF),
    QString(QChar(0xFFFD)) + QChar(0x202E) + QChar(0x2028),
};

QJsonArray textArray()
{
    QJsonArray array;
    for (const QString& text : kTexts)
        array.append(text);
    return array;
}

// One document with every kind of value the writer has, nested and empty containers among them.
QJsonObject sample()
{
    // The leading letters a to g keep the sorted order equal to the order of the calls in
    // writeSample. 9007199254740991 is 2^53 - 1, still within the range where a double holds every
    // integer exactly.
    return QJsonObject{
        {QStringLiteral("a empty array"), QJsonArray()},
        {QStringLiteral("b empty object"), QJsonObject()},
        {QStringLiteral("c numbers"), QJsonArray{0, qint64(-42), qint64(9007199254740991)}},
        {QStringLiteral("d null"), QJsonValue::Null},
        {QStringLiteral("e texts"), textArray()},
        {QStringLiteral("f nested"),
         QJsonArray{QJsonObject{{QStringLiteral("inner"), QJsonArray{QJsonArray(), QJsonObject()}}}}},
        {QStringLiteral("g key \" \n é"), QStringLiteral("value")},
    };
}

void writeTexts(JsonWriter& json)
{
    json.beginArray();
    for (const QString& text : kTexts)
        json.value(text);
    json.endArray();
}

// Each key is followed by exactly one value or container, and containers close in reverse order of
// opening.
void writeSample(JsonWriter& json)
{
    json.beginObject();
    json.key(u"a empty array");
    json.beginArray();
    json.endArray();
    json.key(u"b empty object");
    json.beginObject();
    json.endObject();
    json.key(u"c numbers");
    json.beginArray();
    json.value(qint64(0));
    json.value(qint64(-42));
    json.value(qint64(9007199254740991));
    json.endArray();
    json.key(u"d null");
    json.nullValue();
    json.key(u"e texts");
    writeTexts(json);
    json.key(u"f nested");
    json.beginArray();
    json.beginObject();
    json.key(u"inner");
    json.beginArray();
    json.beginArray();
    json.endArray();
    json.beginObject();
    json.endObject();
    json.endArray();
    json.endObject();
    json.endArray();
    json.key(QStringLiteral("g key \" \n é"));
    json.value(u"value");
    json.endObject();
}

class JsonWriterFormats : public ::testing::TestWithParam<Format> {
};

TEST_P(JsonWriterFormats, WritesWhatQtPrintsForTheSameValues)
{
    const QJsonDocument::JsonFormat qtFormat =
        GetParam() == Format::Indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    QByteArray text;
    JsonWriter json(text, GetParam());
    writeSample(json);
    // No finishing call comes before this, so the text must be complete when the outermost object
    // closes. Qt ends an indented document with a newline and a compact one without.
    EXPECT_EQ(text, QJsonDocument(sample()).toJson(qtFormat));
}

// A piece written at its depth and put into a document written apart makes the document Qt prints whole.
TEST_P(JsonWriterFormats, PiecesWrittenAtTheirDepthSpliceIntoOneDocument)
{
    const QJsonDocument::JsonFormat qtFormat =
        GetParam() == Format::Indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    QByteArray piece;
    // The depth is the number of containers open where the piece will go: the outer object, its
    // array and the array within, so 3. Another number would shift the indentation.
    JsonWriter pieceWriter(piece, GetParam(), 3);
    writeSample(pieceWriter);

    QByteArray text;
    JsonWriter json(text, GetParam());
    json.beginObject();
    json.key(u"outer");
    json.beginArray();
    json.beginArray();
    json.writtenValue(piece);
    // The second copy shows that a separator is put between spliced values.
    json.writtenValue(piece);
    json.endArray();
    json.endArray();
    json.endObject();

    const QJsonArray inner{sample(), sample()};
    EXPECT_EQ(text, QJsonDocument(QJsonObject{{QStringLiteral("outer"), QJsonArray{inner}}}).toJson(qtFormat));
}

INSTANTIATE_TEST_SUITE_P(Formats, JsonWriterFormats, ::testing::Values(Format::Indented, Format::Compact));

TEST(JsonWriter, EscapesEachTextAsQtDoes)
{
    for (const QString& text : kTexts) {
        QByteArray escaped;
        JsonWriter::appendEscaped(escaped, text);
        const QByteArray printed = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        // The escaped text comes without quotes, so they are added here. On Qt's side the array
        // brackets are cut off: ["plain"] has 9 bytes, and the 7 from position 1 are "plain" with
        // its quotes.
        EXPECT_EQ('"' + escaped + '"', printed.mid(1, printed.size() - 2)) << text.toStdString();
    }
}

}
