/*
 * Feeds small RTF documents to RtfReader and compares the result as text. Most tests are tables
 * run through expectCases() with one of two views: read() shows the style of each run, readPlain()
 * the text alone, and both turn input that is not RTF into a fixed marker. The later tests leave
 * the tables for very deep nesting, random bytes and the conversion to a QTextDocument.
 */
#include "RtfReader.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// A run as "[flags]text": b, i, u, m (monospace), s<points> when not 12, f=<family>.
QString describe(const RtfReader::Run& run)
{
    QStringList flags;
    if (run.style.bold)
        flags << QStringLiteral("b");
    if (run.style.italic)
        flags << QStringLiteral("i");
    if (run.style.underline)
        flags << QStringLiteral("u");
    if (run.style.monospace)
        flags << QStringLiteral("m");
    // 12 points is the size of a run whose RTF sets none, so it is left out and the expected
    // strings stay short.
    if (run.style.pointSize != 12)
        flags << QStringLiteral("s") + QString::number(run.style.pointSize);
    if (!run.style.fontFamily.isEmpty())
        flags << QStringLiteral("f=") + run.style.fontFamily;
    // The brackets appear even without flags, which keeps the borders between runs visible:
    // "[]a[b]b[]c" is three runs. Text that the reader split needlessly would show up as a second
    // pair of brackets.
    return u'[' + flags.join(u' ') + u']' + run.text;
}

// Paragraphs on lines of their own.
QString describe(const QList<RtfReader::Paragraph>& paragraphs)
{
    QStringList lines;
    // A paragraph without runs still adds an empty line, so a document ending in \par gives "[]a"
    // followed by a line feed.
    for (const RtfReader::Paragraph& paragraph : paragraphs) {
        QString line;
        for (const RtfReader::Run& run : paragraph)
            line += describe(run);
        lines << line;
    }
    return lines.join(u'\n');
}

// Leaves out styles and run borders, so tests of decoding do not depend on how the text was
// divided into runs.
QString plainText(const QList<RtfReader::Paragraph>& paragraphs)
{
    QStringList lines;
    for (const RtfReader::Paragraph& paragraph : paragraphs) {
        QString line;
        for (const RtfReader::Run& run : paragraph)
            line += run.text;
        lines << line;
    }
    return lines.join(u'\n');
}

QString read(const QByteArray& rtf)
{
    const auto paragraphs = RtfReader::paragraphsFromData(rtf);
    // The marker keeps input that is not RTF apart from RTF without text, which would give an
    // empty string.
    return paragraphs ? describe(*paragraphs) : QStringLiteral("(not RTF)");
}

QString readPlain(const QByteArray& rtf)
{
    const auto paragraphs = RtfReader::paragraphsFromData(rtf);
    return paragraphs ? plainText(*paragraphs) : QStringLiteral("(not RTF)");
}

// A byte array of a literal with its embedded NUL bytes.
template <size_t N>
QByteArray bytes(const char (&literal)[N])
{
    // N includes the literal's terminating NUL, hence N - 1. Passing the length matters: without
    // it QByteArray stops at the first NUL, and "a\0b" would become one byte instead of three.
    return QByteArray(literal, qsizetype(N - 1));
}

struct Case {
    const char* name;
    // A plain literal converts up to its first NUL, so a case with embedded NUL bytes has to go
    // through bytes().
    QByteArray rtf;
    QString expected;
};

// The reader decides whether the expected strings carry style flags; a table written for read()
// does not match readPlain().
void expectCases(const std::vector<Case>& cases, QString (*reader)(const QByteArray&))
{
    for (const Case& c : cases)
        EXPECT_EQ(reader(c.rtf), c.expected) << c.name;
}

}

TEST(RtfReader, CharacterStylesFollowGroupsAndSwitches)
{
    expectCases({
        {"plain paragraphs", "{\\rtf1\\ansi Hello\\par World}", QStringLiteral("[]Hello\n[]World")},
        {"trailing par opens an empty paragraph", "{\\rtf1 a\\par}", QStringLiteral("[]a\n")},
        {"bold ends with its group", "{\\rtf1 a{\\b b}c}", QStringLiteral("[]a[b]b[]c")},
        {"switches with a zero turn off", "{\\rtf1 \\b\\i a\\i0 b\\b0 c}", QStringLiteral("[b i]a[b]b[]c")},
        {"underline and ulnone", "{\\rtf1 \\ul a\\ulnone b\\ul c\\ul0 d}", QStringLiteral("[u]a[]b[u]c[]d")},
        {"nested groups restore each level", "{\\rtf1 {\\b a{\\i b{\\ul c}d}e}f}",
         QStringLiteral("[b]a[b i]b[b i u]c[b i]d[b]e[]f")},
        {"plain resets everything", "{\\rtf1 \\b\\i\\ul\\fs40 a\\plain b}", QStringLiteral("[b i u s20]a[]b")},
        {"font size in half points", "{\\rtf1 \\fs36 big\\fs20 small}", QStringLiteral("[s18]big[s10]small")},
        {"line and tab stay in the paragraph", "{\\rtf1 a\\line b\\tab c}",
         QStringLiteral("[]a") + QChar(0x2028) + QStringLiteral("b\tc")},
        {"delimiting space is eaten, the next is kept", "{\\rtf1 \\b  x}", QStringLiteral("[b] x")},
        {"source line ends are not text", "{\\rtf1 one\r\ntwo\n}", QStringLiteral("[]onetwo")},
        {"backslash-newline is a paragraph", "{\\rtf1 one\\\ntwo}", QStringLiteral("[]one\n[]two")},
        {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", QStringLiteral("[]{x}\\")},
        {"typographic symbols", "{\\rtf1 \\emdash\\bullet\\ldblquote q\\rdblquote\\~}",
         QStringLiteral("[]") + QChar(0x2014) + QChar(0x2022) + QChar(0x201C) + u'q' + QChar(0x201D) + QChar(0x00A0)},
    }, [](const QByteArray& rtf) { return read(rtf); });
}

TEST(RtfReader, FontTableNamesFamiliesAndMarksCode)
{
    // The fonts reach the monospace flag by different ways: f1 through \fmodern, f2 through \fprq1
    // and f3 through its family name alone. f0, which \deff0 makes the default, and f4 stay
    // proportional. The document group is left open here; each case that uses the header closes
    // it.
    const QByteArray header = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Helvetica;}"
                              "{\\f1\\fmodern\\fcharset0 Courier;}{\\f2\\fnil\\fprq1 Anything;}"
                              "{\\f3\\fnil Menlo{\\*\\panose 020b0609030804020204};}{\\f4\\froman Times;}}";
    // \plain returns to the default font and not to an empty family, and an index missing from the
    // table gives no family at all. The last two cases bring tables of their own, one without a
    // group for each entry and one whose entry lacks the closing semicolon.
    expectCases({
        {"default font applies without \\f", header + "text}", QStringLiteral("[f=Helvetica]text")},
        {"modern family is code", header + "\\f1 code\\f0 prose}",
         QStringLiteral("[m f=Courier]code[f=Helvetica]prose")},
        {"fixed pitch is code", header + "\\f2 x}", QStringLiteral("[m f=Anything]x")},
        {"known code family is code; panose skipped", header + "\\f3 x}", QStringLiteral("[m f=Menlo]x")},
        {"plain goes back to the default font", header + "\\f4 a\\plain b}",
         QStringLiteral("[f=Times]a[f=Helvetica]b")},
        {"unknown font index has no family", header + "\\f9 x}", QStringLiteral("[]x")},
        {"table without entry groups", "{\\rtf1{\\fonttbl\\f0\\fswiss Arial;\\f1\\fmodern Monaco;}\\f1 x}",
         QStringLiteral("[m f=Monaco]x")},
        {"entry without semicolon", "{\\rtf1{\\fonttbl{\\f0 DejaVu Sans Mono}}x}",
         QStringLiteral("[m f=DejaVu Sans Mono]x")},
    }, [](const QByteArray& rtf) { return read(rtf); });
}

TEST(RtfReader, EscapesDecodeByCodePageAndUnicode)
{
    // U+1F600 as the UTF-16 pair D83D DE00, written as signed 16-bit numbers.
    const QString grinning = QString::fromUcs4(U"\U0001F600", 1);
    expectCases({
        {"hex in Windows-1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", QStringLiteral("caf\u00e9 \u20ac")},
        {"hex in another code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0}", QStringLiteral("\u0410")},
        {"raw high bytes use the code page", "{\\rtf1\\ansi caf\xe9}", QStringLiteral("caf\u00e9")},
        {"mac roman", "{\\rtf1\\mac \\'8e}", QStringLiteral("\u00e9")},
        {"unknown code page keeps the previous one", "{\\rtf1\\ansicpg99999 \\'e9}", QStringLiteral("\u00e9")},
        {"unicode skips one fallback char", "{\\rtf1 \\u233?x}", QStringLiteral("\u00e9x")},
        {"unicode fallback as hex escape", "{\\rtf1 \\u233\\'e9x}", QStringLiteral("\u00e9x")},
        {"uc2 skips two fallbacks", "{\\rtf1\\uc2 \\u233\\'3f\\'3fx}", QStringLiteral("\u00e9x")},
        {"uc0 skips nothing", "{\\rtf1\\uc0 \\u233 x}", QStringLiteral("\u00e9x")},
        {"uc is scoped to its group", "{\\rtf1 {\\uc0 a}\\u233?x}", QStringLiteral("a\u00e9x")},
        {"negative N is the unit plus 65536", "{\\rtf1 \\u-10179?\\u-8704?!}", grinning + u'!'},
        {"negative N with a hex fallback", "{\\rtf1 \\u-4064\\'3fy}", QStringLiteral("\uf020y")},
        {"fallback skip ends at a group end", "{\\rtf1\\uc5 {\\u233}xyz}", QStringLiteral("\u00e9xyz")},
        {"lone surrogate becomes a replacement", "{\\rtf1 \\u-10179?x}", QStringLiteral("\ufffdx")},
        {"out of range units become replacements", "{\\rtf1 \\u-99999?\\u99999999?x}",
         QStringLiteral("\ufffd\ufffdx")},
        {"nul and control bytes are dropped", bytes("{\\rtf1 a\x01\0b\\'00c}"), QStringLiteral("abc")},
    }, [](const QByteArray& rtf) { return readPlain(rtf); });
}

TEST(RtfReader, UnknownControlWordsAndDestinationsAreSkipped)
{
    // \bin takes its bytes uninterpreted. In "a\bin3 {}\b}" the three bytes are the two braces and
    // the backslash, so the b after them is text and the last brace closes the document. In the
    // picture the four bytes are a closing brace, an opening brace, a backslash and a NUL; reading
    // those as syntax would end the group too early. An unknown control word is dropped together
    // with its number, while the text after it stays.
    expectCases({
        {"unknown word with parameter", "{\\rtf1 \\foo123 bar\\qc\\sa120 baz}", QStringLiteral("barbaz")},
        {"ignorable destination", "{\\rtf1 a{\\*\\generator Writer 1.0;}b}", QStringLiteral("ab")},
        {"colour table, stylesheet and info", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}"
                                               "{\\info{\\title T}{\\author A}}x}", QStringLiteral("x")},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}}",
         QStringLiteral("link")},
        {"picture with binary data", bytes("{\\rtf1 a{\\pict\\bin4 }{\\\x00}b}"), QStringLiteral("ab")},
        {"binary data in text is not text", "{\\rtf1 a\\bin3 {}\\b}", QStringLiteral("ab")},
        {"control symbols without meaning", "{\\rtf1 a\\-b\\|c\\:d}", QStringLiteral("abcd")},
        {"over-long control word", "{\\rtf1 \\" + QByteArray(5000, 'x') + " y}", QStringLiteral("y")},
    }, [](const QByteArray& rtf) { return readPlain(rtf); });
}

TEST(RtfReader, MalformedInputReadsWithoutFailing)
{
    expectCases({
        {"empty data", "", QStringLiteral("(not RTF)")},
        {"plain text", "hello", QStringLiteral("(not RTF)")},
        {"binary header", bytes("\x89PNG\r\n\x1a\n"), QStringLiteral("(not RTF)")},
        {"leading blanks are allowed", "\n  {\\rtf1 x}", QStringLiteral("x")},
        {"text after the document is ignored", "{\\rtf1 a}}} b", QStringLiteral("a")},
        {"missing closing braces", "{\\rtf1 {\\b a{\\i b", QStringLiteral("ab")},
        {"truncated hex escape, one digit", "{\\rtf1 x\\'4", QStringLiteral("x")},
        {"truncated hex escape, no digit", "{\\rtf1 x\\'", QStringLiteral("x")},
        {"invalid hex escape", "{\\rtf1 x\\'zz}", QStringLiteral("xzz")},
        {"half-valid hex escape", "{\\rtf1 x\\'4z}", QStringLiteral("xz")},
        {"backslash at the end", "{\\rtf1 x\\", QStringLiteral("x")},
        {"unicode without number", "{\\rtf1 x\\u}", QStringLiteral("x")},
        {"unicode with a bare minus", "{\\rtf1 x\\u-}", QStringLiteral("x-")},
        {"unicode at the end", "{\\rtf1 x\\u233", QStringLiteral("x\u00e9")},
        {"huge uc value", "{\\rtf1 {\\uc2147483647\\u233 abc}def}", QStringLiteral("\u00e9def")},
        {"binary length beyond the end", "{\\rtf1 x\\bin2147483647 abc", QStringLiteral("x")},
        {"negative binary length", "{\\rtf1 x\\bin-5 y}", QStringLiteral("xy")},
    }, [](const QByteArray& rtf) { return readPlain(rtf); });
}

TEST(RtfReader, HugeFontSizesAreClamped)
{
    // Sizes are held between 1 and 144 points. \fs5000 would be 2500 points and becomes 144, and
    // \fs1 would be half a point and becomes 1. A number too long for 32 bits must end at the
    // upper limit as well, not wrap round. Zero and negative values are ignored, so the 15 points
    // from \fs30 stay in force.
    expectCases({
        {"beyond 32 bits", "{\\rtf1 \\fs99999999999999999999 x}", QStringLiteral("[s144]x")},
        {"large", "{\\rtf1 \\fs5000 x}", QStringLiteral("[s144]x")},
        {"tiny", "{\\rtf1 \\fs1 x}", QStringLiteral("[s1]x")},
        {"zero keeps the size", "{\\rtf1 \\fs30\\fs0 x}", QStringLiteral("[s15]x")},
        {"negative keeps the size", "{\\rtf1 \\fs30\\fs-40 x}", QStringLiteral("[s15]x")},
    }, [](const QByteArray& rtf) { return read(rtf); });
}

TEST(RtfReader, HundredThousandNestedGroupsNeedNoRecursion)
{
    // Deep enough that a reader calling itself once for each group would be likely to exhaust the
    // stack.
    constexpr int kDepth = 100000;
    // The style changes in the innermost group alone, so all the groups around it open with the
    // same state; the text after them must be plain again.
    const QByteArray plainNesting = "{\\rtf1 " + QByteArray(kDepth, '{') + "\\b deep" + QByteArray(kDepth, '}')
        + " after}";
    EXPECT_EQ(read(plainNesting), QStringLiteral("[b]deep[] after"));

    // Every level changes the state, so none of them can share a saved entry.
    QByteArray alternating = "{\\rtf1 ";
    // The last level is 99,999, an odd number, so it switches bold on and x is bold; y follows
    // after all these groups have closed and is plain. With an odd kDepth the innermost level
    // would be \b0 and the expected text would differ.
    for (int level = 0; level < kDepth; ++level)
        alternating += level % 2 == 0 ? "{\\b0 " : "{\\b ";
    alternating += "x" + QByteArray(kDepth, '}') + "y}";
    EXPECT_EQ(read(alternating), QStringLiteral("[b]x[]y"));

    // Here the data ends with all the groups still open, and the text read so far must come out
    // nonetheless.
    const QByteArray unclosed = "{\\rtf1 " + QByteArray(kDepth, '{') + "z";
    EXPECT_EQ(readPlain(unclosed), QStringLiteral("z"));
}

TEST(RtfReader, RandomBytesAfterTheHeaderNeverBreakTheReader)
{
    // The fixed seed gives the same documents on each run, so a failure can be repeated.
    QRandomGenerator random(20160512);
    const QByteArray alphabet = "{}\\'*;0123456789abfuscpar- \n\x80\xff";
    for (int round = 0; round < 300; ++round) {
        // The blank ends the control word, so random digits behind it cannot become part of the
        // header.
        QByteArray data = "{\\rtf1 ";
        // The upper bound is exclusive: lengths run from 1 to 4095.
        const int length = int(random.bounded(1, 4096));
        for (int i = 0; i < length; ++i) {
            // Half of the bytes from RTF's own syntax so that the junk reaches deep into the reader.
            data += random.bounded(2) == 0 ? alphabet.at(random.bounded(int(alphabet.size())))
                                           : char(random.bounded(256));
        }
        const auto paragraphs = RtfReader::paragraphsFromData(data);
        // The header is intact, so any junk after it must still count as RTF. ASSERT ends the test
        // here, because the loop below dereferences the value.
        ASSERT_TRUE(paragraphs.has_value());
        for (const RtfReader::Paragraph& paragraph : *paragraphs) {
            for (const RtfReader::Run& run : paragraph) {
                // Whatever the input, the reader must not hand out a run without text, nor a size
                // outside the range it clamps to.
                EXPECT_FALSE(run.text.isEmpty());
                EXPECT_TRUE(run.style.pointSize >= 1 && run.style.pointSize <= 144);
            }
        }
    }
}

TEST(RtfReader, DocumentCarriesParagraphsAndCharacterFormats)
{
    // Two \par give three paragraphs, as the last one has no \par after it. \fs28 stands outside
    // the inner groups and so applies to the whole text.
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}{\\f1\\fmodern Menlo;}}"
                           "\\f0\\fs28 {\\b Title}\\par Body {\\i word}\\line next\\par {\\f1 let x = 1}}";
    const std::unique_ptr<QTextDocument> document = RtfReader::documentFromData(rtf);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->blockCount(), 3);
    EXPECT_EQ(document->begin().text(), QStringLiteral("Title"));
    // \line becomes U+2028 inside the block and does not start a new one, which is why the block
    // count stays at three.
    EXPECT_EQ(document->begin().next().text(), QStringLiteral("Body word") + QChar(0x2028) + QStringLiteral("next"));
    EXPECT_EQ(document->lastBlock().text(), QStringLiteral("let x = 1"));

    struct Fragment {
        QString text;
        bool bold;
        bool italic;
        bool fixedPitch;
        double pointSize;
    };
    // A fragment is a stretch of one block with a single character format. The five expected are
    // "Title", "Body ", "word", the line separator with "next", and "let x = 1".
    std::vector<Fragment> fragments;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            fragments.push_back({it.fragment().text(), format.fontWeight() == QFont::Bold, format.fontItalic(),
                                 format.fontFixedPitch(), format.fontPointSize()});
        }
    }
    // ASSERT, because the checks below index up to 4 and would run past the end of a shorter list.
    ASSERT_EQ(fragments.size(), 5u);
    EXPECT_EQ(fragments[0].text, QStringLiteral("Title"));
    EXPECT_TRUE(fragments[0].bold);
    // \fs28 is in half points, hence 14.
    EXPECT_EQ(fragments[0].pointSize, 14);
    EXPECT_EQ(fragments[2].text, QStringLiteral("word"));
    EXPECT_TRUE(fragments[2].italic);
    // The italic must end with its group and not reach the text after the line break.
    EXPECT_FALSE(fragments[3].italic);
    EXPECT_EQ(fragments[4].text, QStringLiteral("let x = 1"));
    EXPECT_TRUE(fragments[4].fixedPitch);
    // Shows that fixed pitch belongs to the text set in f1 and is not given to the whole document.
    EXPECT_FALSE(fragments[1].fixedPitch);

    // Input that is not RTF gives a null pointer, not an empty document, so callers have to test
    // the result before using it.
    EXPECT_FALSE(RtfReader::documentFromData("not rtf"));
}
