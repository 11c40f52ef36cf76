/*
 * Feeds XML documents to the reader and compares what comes back: a whole element tree for good
 * input, a null element plus a log line for input that is refused. shape() flattens a tree into
 * one string, so a single comparison covers tags, attributes, text and nesting. Each test has a
 * log capture from its fixture; tests that count messages open a further one of their own, so that
 * other messages do not disturb the count. The limits are probed from both sides where it matters,
 * with a document that just fits and one that does not.
 */
#include "MQXMLReader.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Element = MQXMLElement::Element;

class MQXMLReaderTest : public ::testing::Test {
protected:
    LogCapture capturedLog;
};

// The tree as one line: tag, attributes, value and children, for comparing whole trees.
QString shape(const Element& element)
{
    QString text = element->tag().value_or(u"#text"_s);
    if (element->params()) {
        // Attributes appear in the order the element holds them, not sorted: the row with q before
        // p expects "a q=... p=2".
        for (const Element& param : *element->params())
            text += u' ' + *param->tag() + u'=' + *param->value();
    }
    // The text is printed before the children wherever it stood in the document, so the line
    // cannot tell "x<b/>" from "<b/>x".
    if (element->value())
        text += u" \""_s + *element->value() + u'"';
    if (element->children()) {
        text += u" ["_s;
        for (const Element& child : *element->children())
            text += shape(child) + u';';
        text += u']';
    }
    return text;
}

TEST_F(MQXMLReaderTest, BuildsTheTreeOfADocument)
{
    struct Case {
        const char* document;
        QString tree;
    };
    // An element keeps one text. A later run replaces an earlier one, so "lead" gives way to
    // "between", while a run of blanks alone changes nothing. Line ends and entities split a run
    // into pieces that are trimmed and joined without a blank: " x ", "&" and " y " become "x&y".
    // CDATA keeps its markup but loses its outer blanks.
    const Case cases[] = {
        {"<a x='1'><b>hi</b> tail </a>", u"a x=1 \"tail\" [b \"hi\";]"_s},
        {"<a/>", u"a"_s},
        {"<a>  \n  </a>", u"a"_s},
        {"<a>lead<b/>between<c/>  </a>", u"a \"between\" [b;c;]"_s},
        {"<a>x<b>y</b></a>", u"a \"x\" [b \"y\";]"_s},
        {"<c><c><c>in</c></c></c>", u"c [c [c \"in\";];]"_s},
        {"<a>one\n two\n</a>", u"a \"onetwo\""_s},
        {"<a> x &amp; y </a>", u"a \"x&y\""_s},
        {"<a><![CDATA[ <kept> as is ]]></a>", u"a \"<kept> as is\""_s},
        {"<?xml version='1.0'?><a q='&quot;&lt;' p='2'><!-- c --></a>", u"a q=\"< p=2"_s},
    };
    for (const Case& row : cases) {
        const Element root = MQXMLReader::elementForData(row.document);
        ASSERT_TRUE(root) << row.document;
        EXPECT_EQ(shape(root), row.tree) << row.document;
    }
    EXPECT_TRUE(capturedLog.content().isEmpty());
}

TEST_F(MQXMLReaderTest, EachChunkOfTextIsTrimmedBeforeItIsJoined)
{
    // Fed one byte at a time, the parser hands every character over as a chunk of its own.
    MQXMLReader reader({.maximumDepth = 100, .feedSize = 1});
    // A blank that arrives as a chunk of its own is trimmed to nothing, hence "hellobigworld". The
    // default feed below takes the document in one piece, and the inner blanks survive.
    const Element root = reader.parseForData("<a>hello big world<b> in b </b></a>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->value(), u"hellobigworld"_s);
    EXPECT_EQ(root->findFirstElement(u"b"_s)->value(), u"inb"_s);

    MQXMLReader wholeReader;
    EXPECT_EQ(wholeReader.parseForData("<a>hello big world</a>")->value(), u"hello big world"_s);
}

TEST_F(MQXMLReaderTest, FindsOnlyTheOuterOfNestedMatches)
{
    const Element root = MQXMLReader::elementForData("<r><c>outer<c>inner</c></c></r>");
    ASSERT_TRUE(root);
    const MQXMLElement::Elements found = root->findElements(u"c"_s);
    // The search does not go down into an element that already matched, so the inner c is
    // reachable only through the outer one.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front()->value(), u"outer"_s);
}

// Gives " a0='v' a1='v'" for 2. The names must differ, because XML forbids a repeated attribute,
// and the leading blank lets the result follow a tag name directly.
QByteArray wide(int attributes)
{
    QByteArray text;
    for (int index = 0; index < attributes; ++index)
        text += " a" + QByteArray::number(index) + "='v'";
    return text;
}

TEST_F(MQXMLReaderTest, UnreadableInputAnswersNothingAndIsLogged)
{
    // Every entity is ten times the one before: a has 10 characters, b 100, and i 10^9, so the ten
    // references in the body would expand to 10^10 characters. The refusal has to come from the
    // declaration, before anything is expanded.
    const QByteArray laughs = "<!DOCTYPE l [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                              "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                              "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>"
                              "<!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'><!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>"
                              "<!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]><l>&i;&i;&i;&i;&i;&i;&i;&i;&i;&i;</l>";
    struct Case {
        const char* name;
        QByteArray document;
        const char* level;
        const char* reason;
    };
    // Malformed input and refused declarations are warnings; exceeding a limit of the reader is an
    // error, whose level is padded to four characters. The garbage row passes its length, since
    // its first byte is zero and would otherwise end the string.
    const Case cases[] = {
        {"empty", "", "WARN", "no element found"},
        {"unclosed", "<a><b>text</b>", "WARN", "no element found"},
        {"mismatched", "<a><b></a></b>", "WARN", "mismatched tag"},
        {"garbage", QByteArray("\x00\xff\xfe<<<", 6), "WARN", "not well-formed"},
        {"billion laughs", laughs, "WARN", "document type declarations with an internal subset are refused"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "WARN",
         "document type declarations with an internal subset are refused"},
        {"wide", "<a" + wide(10'001) + "/>", "ERR ", "an element with more than 10000 attributes"},
        {"latin-1 name", "<?xml version='1.0' encoding='ISO-8859-1'?><a\xaa/>", "WARN", "not an XML name: a\u00aa"},
        {"deep", QByteArray("<a>").repeated(100'000) + QByteArray("</a>").repeated(100'000), "ERR ",
         "elements nested deeper than 10000 levels"},
    };
    for (const Case& row : cases) {
        LogCapture log;
        EXPECT_FALSE(MQXMLReader::elementForData(row.document)) << row.name;
        const QStringList lines = log.linesContaining(QString::fromUtf8(row.reason));
        ASSERT_EQ(lines.size(), 1) << row.name << ": " << log.content().toStdString();
        EXPECT_TRUE(lines.front().contains(QString::fromUtf8(row.level) + u':')) << lines.front().toStdString();
        EXPECT_TRUE(lines.front().contains(u"bytes"_s)) << lines.front().toStdString();
        // A password file has a line starting with "root:", so this would catch the contents of
        // the external entity reaching the log.
        EXPECT_FALSE(log.content().contains(u"root:"_s)) << row.name;
    }
}

TEST_F(MQXMLReaderTest, TheLimitsOnWidthAreTheReadersToo)
{
    // Exactly 10000 attributes still pass; the row with 10001 above is the first count to fail.
    ASSERT_TRUE(MQXMLReader::elementForData("<a" + wide(10'000) + "/>"));
    LogCapture log;
    MQXMLReader reader({.maximumMarkupSize = 1000});
    // The value alone takes the full 1000 bytes, so the names on top of it push the element over
    // the limit.
    EXPECT_FALSE(reader.parseForData("<a v='" + QByteArray(1000, 'x') + "'/>"));
    EXPECT_EQ(log.linesContaining(u"ERR :"_s).size(), 1) << log.content().toStdString();
    EXPECT_EQ(log.linesContaining(u"names and attribute values of more than 1000 bytes in all"_s).size(), 1);
}

TEST_F(MQXMLReaderTest, AReaderReadsOneDocumentAfterAnother)
{
    MQXMLReader reader;
    // Ends with a and b still open. Nothing of them may remain in the reader, or the next document
    // would not come out as a root of its own.
    EXPECT_FALSE(reader.parseForData("<a><b>"));
    const Element root = reader.parseForData("<c>v</c>");
    ASSERT_TRUE(root);
    EXPECT_EQ(shape(root), u"c \"v\""_s);
}

TEST_F(MQXMLReaderTest, ReadsALargeDocument)
{
    // About 50 MB: a wide catalogue of records and one long text.
    const QByteArray record = "<record id='42' kind='sample'><name>A record</name><value unit='m'>12.5</value></record>\n";
    // At 89 bytes a record this makes about 449,000 records; the long text adds another 10 MB.
    const qsizetype records = 40'000'000 / record.size();
    const QByteArray longText = QByteArray("word ").repeated(2'000'000);
    const QByteArray document = "<catalog>" + record.repeated(records) + "<text>" + longText + "</text></catalog>";
    const Element root = MQXMLReader::elementForData(document);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->children());
    // The extra child is the text element. The line ends between records add no children.
    EXPECT_EQ(root->children()->size(), std::size_t(records + 1));
    const Element last = (*root->children())[std::size_t(records - 1)];
    EXPECT_EQ(shape(last), u"record id=42 kind=sample [name \"A record\";value unit=m \"12.5\";]"_s);
    // Pieces of the long text meet at the 1 MiB boundaries of the input, where their blanks go.
    const QString text = *root->findFirstElement(u"text"_s)->value();
    EXPECT_GE(text.size(), longText.size() - 200);
    // Losing a blank at a boundary joins two words into "wordword", which still counts as two, and
    // a word cut in half is joined again. Only a lost or damaged character would change this
    // count.
    EXPECT_EQ(text.count(u"word"_s), 2'000'000);
}

}
