/*
 * Feeds small and very large documents to XmlEventParser and compares what its delegate heard, the
 * error code and the start of the error text with fixed expectations. One delegate writes events
 * down as lines of text, another only counts them, and a third throws from inside a callback. Most
 * tests build a new parser and delegate per document, so that events of one row cannot leak into
 * the next. Limits on depth, width and markup size are tried right at and just over their edge.
 */
#include "XmlEventParser.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <new>

using namespace Qt::StringLiterals;

namespace {

using Error = XmlEventParser::Error;

// Writes every event as one line: "<name a=v ...", "text:...", ">name".
class RecordingDelegate : public XmlEventParserDelegate {
public:
    // In the order of the calls, which is what the tests compare.
    QStringList events;

    void elementStarted(const QString& name, const XmlAttributes& attributes) override
    {
        QString line = u'<' + name;
        for (const XmlAttribute& attribute : attributes)
            line += u' ' + attribute.name + u'=' + attribute.value;
        events.append(line);
    }
    void elementEnded(const QString& name) override { events.append(u'>' + name); }
    // The view is copied into a string, since the list outlives the callback.
    void charactersFound(QStringView characters) override { events.append(u"text:"_s + characters.toString()); }

    // The character data of the whole document, runs joined.
    QString text() const
    {
        QString joined;
        // Takes the five characters of "text:" off each text line and skips the tag lines, so the
        // result does not depend on how the parser cut the text into runs.
        for (const QString& event : events) {
            if (event.startsWith(u"text:"))
                joined += event.mid(5);
        }
        return joined;
    }
};

// Counts instead of recording, for documents too large to record.
class CountingDelegate : public XmlEventParserDelegate {
public:
    qsizetype starts = 0;
    qsizetype ends = 0;
    qsizetype characters = 0;

    void elementStarted(const QString&, const XmlAttributes&) override { ++starts; }
    void elementEnded(const QString&) override { ++ends; }
    void charactersFound(QStringView text) override { characters += text.size(); }
};

// nested(2) is "<a><a></a></a>". A level costs 7 bytes, so even 100,000 levels stay under a
// megabyte.
QByteArray nested(int depth)
{
    return QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth);
}

TEST(XmlEventParserTest, ReportsElementsAttributesInDocumentOrderAndText)
{
    RecordingDelegate delegate;
    XmlEventParser parser(delegate);
    ASSERT_TRUE(parser.parse("<?xml version='1.0'?><!-- note --><a z='1' b=\"2\" m='&lt;&amp;'><b>hi</b> tail<?pi x?></a>"));
    EXPECT_EQ(parser.error(), Error::None);
    EXPECT_TRUE(parser.errorText().isEmpty());
    // The declaration, the comment and the processing instruction leave no event. Attributes keep
    // the written order z, b, m rather than a sorted one, and the references in m arrive resolved
    // as "<&".
    const QStringList expected = {u"<a z=1 b=2 m=<&"_s, u"<b"_s, u"text:hi"_s, u">b"_s, u"text: tail"_s, u">a"_s};
    EXPECT_EQ(delegate.events, expected);
}

TEST(XmlEventParserTest, TextArrivesInRunsThatJoinToTheDocumentsText)
{
    struct Case {
        const char* document;
        qsizetype feedSize;
        const char16_t* text;
        // A lower bound, as the parser may cut the text more finely than the row requires.
        qsizetype minimumRuns;
    };
    // With a feed size of 1, the two bytes of the accented letter and the four of the emoji arrive
    // in separate pieces and must still come out as whole characters. "x &amp; y" needs at least
    // three runs: "x ", "&" and " y".
    const Case cases[] = {
        {"<a>hello world</a>", 1, u"hello world", 2},           // one run per piece fed
        {"<a>x &amp; y</a>", 1 << 20, u"x & y", 3},             // a reference ends a run
        {"<a>one\ntwo</a>", 1 << 20, u"one\ntwo", 3},           // so does a line break
        {"<a><![CDATA[<raw>]]> after</a>", 1 << 20, u"<raw> after", 2},
        {"<a>caf\xc3\xa9 \xf0\x9f\x98\x80</a>", 1, u"caf\u00e9 \U0001F600", 2},
    };
    for (const Case& row : cases) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate, {.maximumDepth = 10, .feedSize = row.feedSize});
        ASSERT_TRUE(parser.parse(row.document)) << row.document << ": " << parser.errorText().toStdString();
        EXPECT_EQ(delegate.text(), QString::fromUtf16(row.text)) << row.document;
        // The start and end of the single root are two of the events; the rest are text runs.
        EXPECT_GE(delegate.events.size() - 2, row.minimumRuns) << row.document;
    }
}

TEST(XmlEventParserTest, ReadsOtherEncodingsThatDeclareThemselves)
{
    const QString document = u"<?xml version='1.0' encoding='UTF-16'?><a v='\u00e9'>\u00fc</a>"_s;
    // The byte order mark of little-endian UTF-16.
    QByteArray utf16("\xff\xfe");
    // The code units are copied in the host's own byte order, so they fit the mark above on a
    // little-endian host. Each unit takes two bytes.
    utf16.append(reinterpret_cast<const char*>(document.utf16()), document.size() * 2);
    RecordingDelegate delegate;
    XmlEventParser parser(delegate);
    ASSERT_TRUE(parser.parse(utf16)) << parser.errorText().toStdString();
    EXPECT_EQ(delegate.events, (QStringList{u"<a v=\u00e9"_s, u"text:\u00fc"_s, u">a"_s}));

    RecordingDelegate latin1;
    XmlEventParser latin1Parser(latin1);
    // E9 alone is a full character in Latin-1 but a broken sequence in UTF-8, so this passes only
    // if the declared encoding is used.
    ASSERT_TRUE(latin1Parser.parse("<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>"));
    EXPECT_EQ(latin1.text(), u"\u00e9"_s);
}

TEST(XmlEventParserTest, RefusesWhatIsNotOneSafeDocument)
{
    // Each entity holds ten of the one before, so lol9 would expand to 10^9 times "lol", three
    // billion characters from a document of under a kilobyte. It has to be refused at the
    // declaration, before anything expands.
    const QByteArray billionLaughs = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>"
                                     "<!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>"
                                     "<!ENTITY lol2 '&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;'>"
                                     "<!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>"
                                     "<!ENTITY lol4 '&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;'>"
                                     "<!ENTITY lol5 '&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;'>"
                                     "<!ENTITY lol6 '&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;'>"
                                     "<!ENTITY lol7 '&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;'>"
                                     "<!ENTITY lol8 '&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;'>"
                                     "<!ENTITY lol9 '&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;'>"
                                     "]><lolz>&lol9;</lolz>";
    struct Case {
        const char* name;
        QByteArray document;
        Error error;
        const char* reason;
    };
    // The two doctype errors differ in when they strike: an internal subset is refused for being
    // there, even when empty, while an external id is let through and only the later reference to
    // an undeclared entity stops the parse. 10,001 levels is the first depth past the default
    // limit; the next test shows that 10,000 still parse.
    const Case cases[] = {
        {"empty", "", Error::Malformed, "no element found"},
        {"unclosed", "<a><b></b>", Error::Malformed, "no element found"},
        {"mismatched", "<a></b>", Error::Malformed, "mismatched tag"},
        {"two roots", "<a/><b/>", Error::Malformed, "junk after document element"},
        {"undefined entity", "<a>&nope;</a>", Error::Malformed, "undefined entity"},
        {"not XML", "\x89PNG\r\n", Error::Malformed, "not well-formed"},
        {"forbidden character", "<a>\x01</a>", Error::Malformed, "not well-formed"},
        {"internal subset", "<!DOCTYPE a []><a/>", Error::DoctypeRefused, "document type declarations with an internal subset are refused"},
        {"billion laughs", billionLaughs, Error::DoctypeRefused, "document type declarations with an internal subset are refused"},
        {"undeclared entity after an external id", "<!DOCTYPE a SYSTEM 'a.dtd'><a>&lol;</a>", Error::EntityRefused,
         "references to undeclared entities are refused"},
        {"too deep", nested(10'001), Error::TooDeep, "elements nested deeper than 10000 levels"},
        {"far too deep", nested(100'000), Error::TooDeep, "elements nested deeper than 10000 levels"},
    };
    for (const Case& row : cases) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate);
        EXPECT_FALSE(parser.parse(row.document)) << row.name;
        EXPECT_EQ(parser.error(), row.error) << row.name;
        // Only the start is compared, because the position follows the reason.
        EXPECT_TRUE(parser.errorText().startsWith(QString::fromUtf8(row.reason))) << row.name << ": "
                                                                                   << parser.errorText().toStdString();
        EXPECT_TRUE(parser.errorText().contains(u" at line ")) << row.name;
        // Events from before the stop stay in the delegate, so this shows that no part of an
        // entity's replacement text had been delivered by then.
        EXPECT_FALSE(delegate.text().contains(u"lol")) << row.name;
    }
}

TEST(XmlEventParserTest, NestingUpToTheLimitParses)
{
    CountingDelegate delegate;
    XmlEventParser parser(delegate);
    // Exactly the default limit, so a check that is off by one fails here.
    ASSERT_TRUE(parser.parse(nested(10'000)));
    EXPECT_EQ(delegate.starts, 10'000);
    EXPECT_EQ(delegate.ends, 10'000);

    XmlEventParser shallow(delegate, {.maximumDepth = 2});
    // Depth counts open elements and not elements seen: the two siblings both sit at level 2. In
    // the next document c would be at level 3.
    EXPECT_TRUE(shallow.parse("<a><b/><b/></a>"));
    EXPECT_FALSE(shallow.parse("<a><b><c/></b></a>"));
    EXPECT_EQ(shallow.error(), Error::TooDeep);
    // The same parser has just failed, so its error and its depth must both be reset by parse().
    EXPECT_TRUE(shallow.parse("<a/>")) << "a new parse starts afresh";
    EXPECT_EQ(shallow.error(), Error::None);
}

TEST(XmlEventParserTest, ReadsADoctypeWithoutInternalSubset)
{
    // The last two rows name an external DTD, and the events must be the same as for the bare
    // doctype: the identifier is accepted but adds nothing to the document.
    const QByteArray documents[] = {
        "<!DOCTYPE r><r a='1'/>",
        "<!DOCTYPE r PUBLIC '-//Example//DTD R 1.0//EN' 'http://127.0.0.1:9/r.dtd'><r a='1'/>",
        "<!DOCTYPE r SYSTEM 'file:///etc/passwd'><r a='1'/>",
    };
    for (const QByteArray& document : documents) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate);
        EXPECT_TRUE(parser.parse(document)) << document.constData() << ": " << parser.errorText().toStdString();
        EXPECT_EQ(delegate.events, (QStringList{u"<r a=1"_s, u">r"_s})) << document.constData();
    }
}

TEST(XmlEventParserTest, BoundsTheWidthOfElementsAndTheMarkup)
{
    // Gives count attributes with numbered names, as XML forbids repeating a name within an
    // element. attributes(2, 1) is " a0='v' a1='v'"; the leading space parts the first one from
    // the element name.
    const auto attributes = [](int count, int valueSize) {
        QByteArray text;
        for (int index = 0; index < count; ++index)
            text += " a" + QByteArray::number(index) + "='" + QByteArray(valueSize, 'v') + "'";
        return text;
    };
    // In the last row, r adds 1 byte and each e adds 53: its name 1, "a0" 2 and the value 50.
    // After the first e the sum is 54, after the second 107, which is over 100. The width rows
    // count the attributes of one element instead.
    const struct {
        const char* name;
        XmlEventParser::Limits limits;
        QByteArray document;
        Error error;
        const char* reason;
    } cases[] = {
        {"at the default width", {}, "<r><e" + attributes(10'000, 1) + "/></r>", Error::None, ""},
        {"over the default width", {}, "<r><e" + attributes(10'001, 1) + "/></r>", Error::TooWide,
         "an element with more than 10000 attributes"},
        {"over a narrow width", {.maximumAttributes = 2}, "<r><e" + attributes(3, 1) + "/></r>", Error::TooWide,
         "an element with more than 2 attributes"},
        {"markup in all", {.maximumMarkupSize = 100}, "<r><e" + attributes(1, 50) + "/><e" + attributes(1, 50) + "/></r>",
         Error::TooLarge, "names and attribute values of more than 100 bytes in all"},
    };
    for (const auto& row : cases) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate, row.limits);
        EXPECT_EQ(parser.parse(row.document), row.error == Error::None) << row.name;
        EXPECT_EQ(parser.error(), row.error) << row.name;
        // An element over a limit is never reported, nor is anything after it.
        if (row.error != Error::None) {
            EXPECT_TRUE(parser.errorText().startsWith(QString::fromUtf8(row.reason)))
                << row.name << ": " << parser.errorText().toStdString();
            // The size limit is crossed by the second e, so the first was already reported. The
            // width limit is crossed by the only e, so none was.
            EXPECT_EQ(delegate.events.filter(u"<e"_s).size(), row.error == Error::TooLarge ? 1 : 0) << row.name;
            // The root stays open for the delegate: no closing events are made up for elements
            // that were open at the stop.
            EXPECT_FALSE(delegate.events.contains(u">r"_s)) << row.name;
        }
    }
}

// Throws out of the start of every element named "boom".
class ThrowingDelegate : public RecordingDelegate {
public:
    void elementStarted(const QString& name, const XmlAttributes& attributes) override
    {
        // Thrown before the base class records anything, so "boom" itself never shows up among the
        // events.
        if (name == u"boom")
            throw std::bad_alloc();
        RecordingDelegate::elementStarted(name, attributes);
    }
};

TEST(XmlEventParserTest, AfterAStopTheDelegateHearsNothingMore)
{
    // The root uses up the one level allowed. Its text still arrives, b is refused, and neither
    // "more" nor the end of a follows.
    RecordingDelegate shallow;
    XmlEventParser depthLimited(shallow, {.maximumDepth = 1});
    EXPECT_FALSE(depthLimited.parse("<a>text<b/>more</a>"));
    EXPECT_EQ(depthLimited.error(), Error::TooDeep);
    EXPECT_EQ(shallow.events, (QStringList{u"<a"_s, u"text:text"_s}));

    ThrowingDelegate throwing;
    XmlEventParser parser(throwing);
    // The exception must not leave parse(): it becomes an error with the exception's own text in
    // the message. Expat is a C library, so it cannot be relied on to let one pass through its
    // frames.
    EXPECT_FALSE(parser.parse("<a><boom/><c/></a>"));
    EXPECT_EQ(parser.error(), Error::Failed);
    EXPECT_TRUE(parser.errorText().startsWith(u"the document could not be handled: std::bad_alloc"_s))
        << parser.errorText().toStdString();
    EXPECT_EQ(throwing.events, QStringList{u"<a"_s});
}

TEST(XmlEventParserTest, NamesMustBeNamesOfAUtf8Document)
{
    // In Latin-1 the bytes are single characters. E9 is a letter that names may contain, and B7,
    // the middle dot, may stand after the first character. AA, B5 and BA count as letters in
    // Unicode but are not allowed in XML names, so those rows fail, whether the name belongs to an
    // element, an attribute or a nested element.
    const QByteArray latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    const struct {
        QByteArray document;
        bool parses;
    } cases[] = {
        {latin1 + "<a\xe9 b\xe9='1'/>", true},
        {latin1 + "<a\xb7/>", true},
        {latin1 + "<a\xaa/>", false},
        {latin1 + "<a \xb5='1'/>", false},
        {latin1 + "<r><a\xba/></r>", false},
    };
    for (const auto& row : cases) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate);
        // Printed as hex, since the bytes are not valid UTF-8.
        EXPECT_EQ(parser.parse(row.document), row.parses) << row.document.toHex().constData();
        if (!row.parses) {
            EXPECT_EQ(parser.error(), Error::Malformed);
            EXPECT_TRUE(parser.errorText().startsWith(u"not an XML name: "_s)) << parser.errorText().toStdString();
            // Matters for the row with the root r: the bad name inside it must keep the root's end
            // from being reported.
            EXPECT_FALSE(delegate.events.contains(u">r"_s));
        }
    }
}

TEST(XmlEventParserTest, NeverReadsExternalEntities)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QFile secret(directory.filePath(u"secret.txt"_s));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // A text that occurs in none of the documents, so it can reach the delegate only by way of the
    // file.
    secret.write("MARKER-FROM-DISK");
    // Closed before parsing, so that the marker is really on disk to be found.
    secret.close();
    const QByteArray fileUrl = "file://" + directory.filePath(u"secret.txt"_s).toUtf8();
    // Four ways to point at a file: a general entity for the marker file, one for a system file,
    // an external DTD, and a parameter entity used inside the subset.
    const QByteArray documents[] = {
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + fileUrl + "\">]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
        "<!DOCTYPE a SYSTEM \"" + fileUrl + "\"><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + fileUrl + "\"> %p;]><a/>",
    };
    for (const QByteArray& document : documents) {
        RecordingDelegate delegate;
        XmlEventParser parser(delegate);
        EXPECT_FALSE(parser.parse(document)) << document.constData();
        // Which of the two it is depends on the row: those with an internal subset are refused at
        // the doctype, the one with only an external id at the reference &e;.
        EXPECT_TRUE(parser.error() == Error::DoctypeRefused || parser.error() == Error::EntityRefused)
            << document.constData();
        EXPECT_FALSE(delegate.text().contains(u"MARKER")) << document.constData();
        EXPECT_FALSE(delegate.events.contains(u">a"_s)) << document.constData();
    }
}

TEST(XmlEventParserTest, ReadsALargeDocumentInPieces)
{
    // About 50 MB of records; text and tags cross the 1 MiB pieces fed to expat.
    const QByteArray record = "<record id='12345' kind='sample'><name>A record with some text</name>"
                              "<value unit='m'>12.5</value></record>\n";
    // Rounded down to whole records; the counts below are multiples of this number.
    const qsizetype records = 50'000'000 / record.size();
    const QByteArray document = "<catalog>\n" + record.repeated(records) + "</catalog>\n";
    CountingDelegate delegate;
    XmlEventParser parser(delegate);
    ASSERT_TRUE(parser.parse(document)) << parser.errorText().toStdString();
    // One catalog, and a record, a name and a value per record.
    EXPECT_EQ(delegate.starts, 1 + 3 * records);
    EXPECT_EQ(delegate.ends, delegate.starts);
    // A record carries 23 + 4 characters of text and its line break, 28 in all. The 1 is the line
    // break after the catalog's start tag; the one after its end tag lies outside the root and is
    // not character data.
    EXPECT_EQ(delegate.characters, 1 + records * qsizetype(std::strlen("A record with some text12.5\n")));
}

}
