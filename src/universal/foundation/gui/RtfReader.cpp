/*
 * Reads RTF bytes into paragraphs of styled runs and can build a QTextDocument from them.
 * Parser::read() makes one pass, sending braces to the group functions, backslashes to the control
 * functions and other bytes to textByte(). Groups save and restore the formatting state, which
 * also says whether content is text, font table or skipped. Text bytes gather in m_pendingBytes
 * until flush() decodes them and appendText() adds them to the last paragraph in the current
 * style. Pending bytes must therefore be flushed before the style, the code page or the paragraph
 * changes.
 */
#include "RtfReader.h"

#include <QFont>
#include <QStringDecoder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <string_view>
#include <vector>

namespace {

// RTF gives font sizes in half-points: the default of 24 is 12 points, and the limits of 2 and 288
// are 1 and 144 points.
constexpr int kDefaultHalfPoints = 24;
// Sizes past this are typos or hostile; a help text never needs them and the
// layout would have to rasterise gigantic glyphs.
constexpr int kMaximumHalfPoints = 288;
constexpr int kMinimumHalfPoints = 2;
// QTextDocument shows this character as a line break inside a block, so \line does not start a new
// paragraph.
constexpr char16_t kLineSeparator = u'\u2028';

// Destinations whose content is not text to show.
constexpr auto kSkippedDestinations = std::to_array<std::string_view>({
    "author", "bkmkend", "bkmkstart", "colortbl", "comment", "datastore", "doccomm", "filetbl",
    "fldinst", "footer", "footerf", "footerl", "footerr", "footnote", "header", "headerf",
    "headerl", "headerr", "info", "latentstyles", "listoverridetable", "listtable", "object", "operator",
    "pgdsctbl", "pict", "revtbl", "rsidtbl", "stylesheet", "themedata", "title", "xmlnstbl",
});

// Families that are fixed-pitch even when the font table does not say so.
constexpr auto kMonospaceFamilies = std::to_array<std::string_view>({
    "courier", "courier new", "menlo", "monaco", "consolas", "lucida console",
});

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isMonospaceFamily(const QString& family)
{
    // Any family with "mono" in its name counts, such as "DejaVu Sans Mono", while the listed
    // names must match the whole family. Case does not matter in either test.
    const QString lower = family.toLower();
    if (lower.contains(u"mono"))
        return true;
    return std::ranges::any_of(kMonospaceFamilies, [&lower](std::string_view name) {
        return lower == QLatin1StringView(name.data(), qsizetype(name.size()));
    });
}

// Unpaired UTF-16 surrogates (from \uN escapes) become U+FFFD.
QString withPairedSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// One pass over the bytes. Group states are saved on an explicit stack, run-length
// encoded so that a long chain of plain braces costs one entry.
class Parser {
public:
    explicit Parser(QByteArrayView data) : m_data(data) {}

    QList<RtfReader::Paragraph> read();

private:
    enum class Destination : uint8_t { Text, FontTable, Skipped };

    struct GroupState {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        Destination destination = Destination::Text;
        int fontIndex = -1;
        int halfPoints = kDefaultHalfPoints;
        int unicodeSkip = 1;

        bool operator==(const GroupState&) const = default;
    };

    // One saved state and how many directly nested groups were opened with exactly that state.
    struct SavedState {
        GroupState state;
        qsizetype repeat = 1;
    };

    // The name is kept as raw bytes until it ends and is then decoded in one go; once named is
    // set, further bytes no longer change it.
    struct Font {
        QByteArray pendingName;
        QString family;
        bool monospace = false;
        bool named = false;
    };

    // Past the end this gives a NUL, which is no digit, hex digit or space, so callers can look
    // ahead without checking the bounds themselves.
    char byteAt(qsizetype position) const { return position < m_data.size() ? m_data[position] : '\0'; }

    void openGroup();
    bool closeGroup();
    void readControl();
    void readControlWord();
    void readHexEscape();
    void controlWord(std::string_view word, std::optional<int> parameter);
    void controlSymbol(char symbol);
    void textControlWord(std::string_view word, std::optional<int> parameter);
    void fontTableControlWord(std::string_view word, std::optional<int> parameter);
    void unicodeCharacter(int parameter);
    void skipBinary(std::optional<int> length);
    void textByte(char byte);
    void literalByte(char byte);
    void setCodePage(const QByteArray& name);
    void finishFontName();
    void newParagraph();
    void appendText(QString text);
    void flush();
    RtfReader::Style currentStyle() const;

    QByteArrayView m_data;
    qsizetype m_position = 0;
    GroupState m_state;
    std::vector<SavedState> m_saved;
    int m_skipCount = 0;

    // Kept beside the decoder so that finishFontName() can make a decoder of its own for the same
    // code page and leave the state of the text decoder alone.
    QByteArray m_codePage = "windows-1252";
    QStringDecoder m_decoder{"windows-1252"};
    QByteArray m_pendingBytes;

    std::map<int, Font> m_fonts;
    int m_defaultFont = 0;
    int m_definedFont = -1;

    // Starts with one empty paragraph and only grows, so last() is valid from the first character
    // on.
    QList<RtfReader::Paragraph> m_paragraphs{RtfReader::Paragraph()};
};

QList<RtfReader::Paragraph> Parser::read()
{
    while (m_position < m_data.size()) {
        const char c = m_data[m_position++];
        if (c == '{')
            openGroup();
        else if (c == '}') {
            // Bytes after the brace that closes the outermost group are ignored.
            if (!closeGroup())
                break;
        } else if (c == '\\')
            readControl();
        else
            textByte(c);
    }
    // Input cut off before its closing braces still yields the text read so far.
    flush();
    for (RtfReader::Paragraph& paragraph : m_paragraphs) {
        for (RtfReader::Run& run : paragraph)
            run.text = withPairedSurrogates(std::move(run.text));
    }
    return m_paragraphs;
}

void Parser::openGroup()
{
    flush();
    m_skipCount = 0;
    // Three braces in a row with no change between them give one entry with a repeat of 3, so deep
    // plain nesting does not grow the stack.
    if (!m_saved.empty() && m_saved.back().state == m_state)
        ++m_saved.back().repeat;
    else
        m_saved.push_back({m_state, 1});
}

// False when the group that began the document has closed.
bool Parser::closeGroup()
{
    // The text must be added before the outer state returns: in {\b x} the x would otherwise lose
    // its bold.
    flush();
    m_skipCount = 0;
    // A font name may end with its group instead of a semicolon. The check comes before the state
    // is restored, as the outer group may have another destination.
    if (m_state.destination == Destination::FontTable)
        finishFontName();
    if (m_saved.empty())
        return false;
    // The state is copied first, because the entry may be removed just below.
    m_state = m_saved.back().state;
    if (--m_saved.back().repeat == 0)
        m_saved.pop_back();
    return !m_saved.empty();
}

void Parser::readControl()
{
    // A lone backslash at the end of the data is dropped.
    if (m_position >= m_data.size())
        return;
    const char c = m_data[m_position];
    if (isLetter(c)) {
        readControlWord();
        return;
    }
    ++m_position;
    if (c == '\'')
        readHexEscape();
    else
        controlSymbol(c);
}

void Parser::readControlWord()
{
    // A control word is a run of letters, an optional signed number and one optional space. From
    // "\fs24 Hi" this takes the word "fs" with parameter 24, and "Hi" is left as text.
    const qsizetype start = m_position;
    while (m_position < m_data.size() && isLetter(m_data[m_position]))
        ++m_position;
    const std::string_view word(m_data.data() + start, size_t(m_position - start));

    std::optional<int> parameter;
    // A minus sign belongs to the word only when a digit follows; otherwise it stays in the input
    // as text.
    const bool negative = byteAt(m_position) == '-' && isDigit(byteAt(m_position + 1));
    if (negative)
        ++m_position;
    if (isDigit(byteAt(m_position))) {
        long long value = 0;
        // The value stops at INT_MAX, so a long row of digits cannot overflow, and its negation
        // still fits an int.
        while (m_position < m_data.size() && isDigit(m_data[m_position]))
            value = std::min<long long>(value * 10 + (m_data[m_position++] - '0'), INT_MAX);
        parameter = int(negative ? -value : value);
    }
    // A single space ends the word and is not text; a second one would be.
    if (byteAt(m_position) == ' ')
        ++m_position;
    controlWord(word, parameter);
}

// \'hh; a truncated or invalid escape is dropped and reading goes on after its hex digits.
void Parser::readHexEscape()
{
    const int high = hexValue(byteAt(m_position));
    const int low = high < 0 ? -1 : hexValue(byteAt(m_position + 1));
    if (low < 0) {
        // In \'4z the 4 is consumed and z is read as text; when even the first digit is invalid,
        // nothing more is consumed.
        if (high >= 0)
            ++m_position;
        return;
    }
    m_position += 2;
    // A whole hex escape counts as one fallback character.
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    // For example, \'e9 gives 14 * 16 + 9 = 233, which is é in windows-1252.
    literalByte(char(high * 16 + low));
}

void Parser::controlWord(std::string_view word, std::optional<int> parameter)
{
    // Binary data is never text, not even as a \uN fallback.
    if (word == "bin") {
        skipBinary(parameter);
        return;
    }
    // A control word within a fallback counts as one character and has no effect.
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    // The word may change the style or the code page, so the text before it is added first.
    flush();
    if (word == "uc") {
        // A missing parameter counts as 1 and a negative one as 0.
        m_state.unicodeSkip = std::max(parameter.value_or(1), 0);
        return;
    }
    if (word == "u") {
        if (parameter)
            unicodeCharacter(*parameter);
        return;
    }
    if (word == "fonttbl") {
        // Only a group of text can become a font table, so one inside skipped content stays
        // skipped.
        if (m_state.destination == Destination::Text)
            m_state.destination = Destination::FontTable;
        return;
    }
    if (std::ranges::find(kSkippedDestinations, word) != kSkippedDestinations.end()) {
        // The mark lasts until the group closes and the outer state is restored.
        m_state.destination = Destination::Skipped;
        return;
    }
    switch (m_state.destination) {
    case Destination::Text:
        textControlWord(word, parameter);
        break;
    case Destination::FontTable:
        fontTableControlWord(word, parameter);
        break;
    case Destination::Skipped:
        break;
    }
}

void Parser::controlSymbol(char symbol)
{
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        literalByte(symbol);
        break;
    case '*':
        // Marks a destination this reader need not know: all of them are skipped.
        m_state.destination = Destination::Skipped;
        break;
    case '\n':
    case '\r':
        // A backslash before a line end means the same as \par. With CR LF the CR starts the
        // paragraph and textByte() drops the LF, so only one is made.
        newParagraph();
        break;
    case '~':
        // appendText() does not look at the destination, so the check here keeps the character out
        // of groups that are not text.
        if (m_state.destination == Destination::Text)
            appendText(QString(QChar(0x00A0)));
        break;
    case '_':
        if (m_state.destination == Destination::Text)
            appendText(QString(QChar(0x2011)));
        break;
    default:
        // \- (optional hyphen), \| and \: carry nothing to show.
        break;
    }
}

void Parser::textControlWord(std::string_view word, std::optional<int> parameter)
{
    // \b and \b1 switch a property on, \b0 switches it off.
    const bool switchedOn = parameter.value_or(1) != 0;
    if (word == "par")
        newParagraph();
    else if (word == "line")
        appendText(QString(QChar(kLineSeparator)));
    else if (word == "tab")
        appendText(QStringLiteral("\t"));
    else if (word == "b")
        m_state.bold = switchedOn;
    else if (word == "i")
        m_state.italic = switchedOn;
    else if (word == "ul")
        m_state.underline = switchedOn;
    else if (word == "ulnone")
        m_state.underline = false;
    else if (word == "plain") {
        m_state.bold = m_state.italic = m_state.underline = false;
        m_state.fontIndex = -1;
        m_state.halfPoints = kDefaultHalfPoints;
    } else if (word == "f" && parameter)
        m_state.fontIndex = *parameter;
    else if (word == "fs" && parameter && *parameter > 0)
        m_state.halfPoints = std::clamp(*parameter, kMinimumHalfPoints, kMaximumHalfPoints);
    else if (word == "deff" && parameter)
        m_defaultFont = *parameter;
    else if (word == "ansicpg" && parameter && *parameter > 0)
        setCodePage("windows-" + QByteArray::number(*parameter));
    else if (word == "ansi")
        setCodePage("windows-1252");
    else if (word == "mac")
        setCodePage("macintosh");
    else if (word == "pc")
        setCodePage("IBM437");
    else if (word == "pca")
        setCodePage("IBM850");
    else if (word == "emdash")
        appendText(QString(QChar(0x2014)));
    else if (word == "endash")
        appendText(QString(QChar(0x2013)));
    else if (word == "bullet")
        appendText(QString(QChar(0x2022)));
    else if (word == "lquote")
        appendText(QString(QChar(0x2018)));
    else if (word == "rquote")
        appendText(QString(QChar(0x2019)));
    else if (word == "ldblquote")
        appendText(QString(QChar(0x201C)));
    else if (word == "rdblquote")
        appendText(QString(QChar(0x201D)));
}

void Parser::fontTableControlWord(std::string_view word, std::optional<int> parameter)
{
    if (word == "f" && parameter) {
        // Ends the previous font first, in case its name had no semicolon. A number defined twice
        // keeps only its last definition.
        finishFontName();
        m_definedFont = *parameter;
        m_fonts[m_definedFont] = Font();
        return;
    }
    const auto font = m_fonts.find(m_definedFont);
    // Properties that come before the first \fN have no font to apply to.
    if (font == m_fonts.end())
        return;
    if (word == "fmodern" || (word == "fprq" && parameter == 1))
        font->second.monospace = true;
}

// \uN is a signed 16-bit UTF-16 code unit; the fallback that follows it is skipped.
void Parser::unicodeCharacter(int parameter)
{
    if (m_state.destination == Destination::Text) {
        // Negative values wrap by 65536: -10179 becomes 55357 (0xD83D), the high half of a
        // surrogate pair. Values above 0xFFFF are taken as whole code points.
        const int unit = parameter < 0 ? parameter + 65536 : parameter;
        if (parameter < -32768 || unit > 0x10FFFF)
            appendText(QString(QChar::ReplacementCharacter));
        else if (unit > 0xFFFF) {
            const char32_t codePoint = char32_t(unit);
            appendText(QString::fromUcs4(&codePoint, 1));
        }
        else
            appendText(QString(QChar(char16_t(unit))));
    }
    // Set for every destination, so the fallback is dropped in font names and skipped groups too.
    m_skipCount = m_state.unicodeSkip;
}

void Parser::skipBinary(std::optional<int> length)
{
    // The jump is limited to the bytes left, so the position never passes the end of the data.
    if (length && *length > 0)
        m_position += std::min<qsizetype>(*length, m_data.size() - m_position);
}

void Parser::textByte(char byte)
{
    // Line ends in the source are layout of the file, not of the text.
    if (byte == '\n' || byte == '\r')
        return;
    // Line ends returned above, so they do not use up the fallback count.
    if (m_skipCount > 0) {
        --m_skipCount;
        return;
    }
    if (byte == '\t') {
        if (m_state.destination == Destination::Text) {
            // The tab goes straight into the paragraph, so the bytes before it must get there
            // first.
            flush();
            appendText(QStringLiteral("\t"));
        }
        return;
    }
    // The cast matters: where char is signed, bytes from 0x80 up are negative and would be dropped
    // as control characters.
    if (uchar(byte) < 0x20)
        return;
    literalByte(byte);
}

void Parser::literalByte(char byte)
{
    switch (m_state.destination) {
    case Destination::Text:
        // Bytes are collected, not decoded one by one, because a character of a multi-byte code
        // page may take several.
        m_pendingBytes.append(byte);
        break;
    case Destination::FontTable: {
        const auto font = m_fonts.find(m_definedFont);
        if (font == m_fonts.end() || font->second.named)
            break;
        // A semicolon ends the name; whatever follows it in the entry is ignored.
        if (byte == ';')
            finishFontName();
        else
            font->second.pendingName.append(byte);
        break;
    }
    case Destination::Skipped:
        break;
    }
}

void Parser::setCodePage(const QByteArray& name)
{
    // The bytes gathered so far belong to the old code page.
    flush();
    QStringDecoder decoder(name.constData());
    // A code page Qt cannot decode leaves the current one in use.
    if (!decoder.isValid())
        return;
    m_codePage = name;
    m_decoder = std::move(decoder);
}

void Parser::finishFontName()
{
    const auto font = m_fonts.find(m_definedFont);
    if (font == m_fonts.end() || font->second.named)
        return;
    Font& entry = font->second;
    QStringDecoder decoder(m_codePage.constData());
    entry.family = QString(decoder(entry.pendingName)).trimmed();
    entry.pendingName.clear();
    entry.named = true;
    // The name can only add the fixed-pitch mark; one set by \fmodern or \fprq1 stays.
    if (isMonospaceFamily(entry.family))
        entry.monospace = true;
}

void Parser::newParagraph()
{
    if (m_state.destination != Destination::Text)
        return;
    // Pending text belongs to the paragraph that ends here. Two breaks in a row leave an empty
    // paragraph, which becomes a blank line.
    flush();
    m_paragraphs.append(RtfReader::Paragraph());
}

void Parser::appendText(QString text)
{
    // A hex escape such as \'0a can bring in a line feed, which QTextCursor::insertText() would
    // turn into an extra block.
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    if (text.isEmpty())
        return;
    RtfReader::Style style = currentStyle();
    RtfReader::Paragraph& paragraph = m_paragraphs.last();
    // Text in an unchanged style joins the last run, so group boundaries alone do not split it and
    // both halves of a surrogate pair end up together.
    if (!paragraph.isEmpty() && paragraph.last().style == style)
        paragraph.last().text += text;
    else
        paragraph.append(RtfReader::Run{std::move(text), std::move(style)});
}

void Parser::flush()
{
    if (m_pendingBytes.isEmpty())
        return;
    QString text = m_decoder(m_pendingBytes);
    m_pendingBytes.clear();
    appendText(std::move(text));
}

RtfReader::Style Parser::currentStyle() const
{
    RtfReader::Style style;
    style.bold = m_state.bold;
    style.italic = m_state.italic;
    style.underline = m_state.underline;
    style.pointSize = m_state.halfPoints / 2.0;
    // The font is looked up when text is added, so its definition must come before the text that
    // uses it. A number missing from the table leaves the family and pitch of Style as they are by
    // default.
    const auto font = m_fonts.find(m_state.fontIndex >= 0 ? m_state.fontIndex : m_defaultFont);
    if (font != m_fonts.end()) {
        style.fontFamily = font->second.family;
        style.monospace = font->second.monospace;
    }
    return style;
}

QTextCharFormat characterFormat(const RtfReader::Style& style)
{
    QTextCharFormat format;
    format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style.italic);
    format.setFontUnderline(style.underline);
    format.setFontPointSize(style.pointSize);
    QStringList families;
    if (!style.fontFamily.isEmpty())
        families.append(style.fontFamily);
    if (style.monospace) {
        // The named code font may not exist here; the fixed-pitch hint and the
        // generic family keep code in columns anyway.
        families.append(QStringLiteral("monospace"));
        format.setFontFixedPitch(true);
        format.setFontStyleHint(QFont::TypeWriter);
    }
    // With no family known, the format leaves the choice to the document's default font.
    if (!families.isEmpty())
        format.setFontFamilies(families);
    return format;
}

}

std::optional<QList<RtfReader::Paragraph>> RtfReader::paragraphsFromData(QByteArrayView data)
{
    qsizetype start = 0;
    while (start < data.size() && QChar::isSpace(uchar(data[start])))
        ++start;
    const QByteArrayView document = data.sliced(start);
    // No value means the data is not RTF, whereas RTF without any text gives one empty paragraph.
    if (!document.startsWith("{\\rtf"))
        return std::nullopt;
    return Parser(document).read();
}

std::unique_ptr<QTextDocument> RtfReader::documentFromData(QByteArrayView data)
{
    const std::optional<QList<Paragraph>> paragraphs = paragraphsFromData(data);
    if (!paragraphs)
        return nullptr;
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    for (qsizetype index = 0; index < paragraphs->size(); ++index) {
        // A new QTextDocument already has one block, so blocks are inserted only between
        // paragraphs: three paragraphs need two.
        if (index > 0)
            cursor.insertBlock();
        for (const Run& run : paragraphs->at(index))
            cursor.insertText(run.text, characterFormat(run.style));
    }
    return document;
}
