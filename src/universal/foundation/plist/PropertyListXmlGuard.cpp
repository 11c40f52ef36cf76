/*
 * Scans the markup of an XML property list once, without building a tree, to decide whether
 * libplist may parse it. The scan loop finds each tag and handleTag passes it to a handler, which
 * returns a verdict to stop or nothing to go on. The handlers share two stacks: m_openTags tells
 * whether a closing tag fits, m_parents gives the nesting depth and the number of children per
 * dictionary. Contents of scalars are skipped, not decoded.
 */
#include "PropertyListXmlGuard.h"

#include "PropertyListReader.h"

#include <optional>
#include <string_view>
#include <vector>

namespace {

using Verdict = PropertyListXmlGuard::Verdict;

// A key counts as Scalar: it holds text and no elements.
enum class ElementKind { Dictionary, Array, Scalar };

std::optional<ElementKind> valueElementKind(std::string_view name)
{
    if (name == "dict")
        return ElementKind::Dictionary;
    if (name == "array")
        return ElementKind::Array;
    for (std::string_view scalar : {"key", "string", "integer", "real", "true", "false", "data", "date"}) {
        if (name == scalar)
            return ElementKind::Scalar;
    }
    return std::nullopt;
}

// Follows libplist's parser: its stack of open tags (plist, dict, array) and, separately, its current
// parent node. The two part ways after a self-closing top-level container, which libplist keeps as the
// parent of whatever follows.
class MarkupScanner {
public:
    // Keeps only pointers into the data, so the array must outlive the scanner and stay unchanged.
    explicit MarkupScanner(const QByteArray& data)
        : m_position(data.constData())
        , m_end(data.constData() + data.size())
    {
    }

    // Each turn starts between tags, where only whitespace may stand; other text is malformed.
    Verdict scan()
    {
        while (true) {
            skipWhitespace();
            if (atEnd())
                break;
            if (*m_position != '<')
                return Verdict::Malformed;
            ++m_position;
            if (atEnd())
                return Verdict::Malformed;
            if (*m_position == '?') {
                if (!skipPast("?>", true))
                    return Verdict::Malformed;
                continue;
            }
            if (*m_position == '!') {
                if (!skipDeclaration())
                    return Verdict::Malformed;
                continue;
            }
            std::string_view name;
            bool selfClosing = false;
            if (!readTag(name, selfClosing))
                return Verdict::Malformed;
            if (const std::optional<Verdict> verdict = handleTag(name, selfClosing))
                return *verdict;
        }
        // Most lists end with a verdict from handleTag. Acceptance here needs a self-closing
        // top-level container, whose parent entry is not removed, and a closing tag for each
        // opened one.
        return m_openTags.empty() && m_rootSeen ? Verdict::Accepted : Verdict::Malformed;
    }

private:
    enum class OpenTag { Plist, Dictionary, Array };

    // The children are counted for dictionaries only; arrays are bounded by the total element
    // count.
    struct Parent {
        ElementKind kind;
        qint64 children = 0;
    };

    bool atEnd() const { return m_position >= m_end; }

    bool startsWith(std::string_view text) const
    {
        // Near the end substr yields a shorter view, which compares unequal instead of reading
        // past the data.
        return std::string_view(m_position, std::size_t(m_end - m_position)).substr(0, text.size()) == text;
    }

    void skipWhitespace()
    {
        while (!atEnd() && (*m_position == ' ' || *m_position == '\t' || *m_position == '\r' || *m_position == '\n'))
            ++m_position;
    }

    // At a double quote: moves past the closing one.
    bool skipQuoted()
    {
        ++m_position;
        while (!atEnd() && *m_position != '"')
            ++m_position;
        if (atEnd())
            return false;
        ++m_position;
        return true;
    }

    // Moves past the next occurrence of the terminator; where libplist skips quoted text, so does this.
    bool skipPast(std::string_view terminator, bool skipQuotes)
    {
        while (!atEnd()) {
            if (startsWith(terminator)) {
                m_position += terminator.size();
                return true;
            }
            // A terminator inside quotes does not count here. Comments and CDATA pass false,
            // because a lone quote is ordinary text there.
            if (skipQuotes && *m_position == '"') {
                if (!skipQuoted())
                    return false;
                continue;
            }
            ++m_position;
        }
        return false;
    }

    // At "!": a comment or a DOCTYPE with an optional internal subset; nothing else is allowed here.
    bool skipDeclaration()
    {
        if (startsWith("!--")) {
            // Skips the whole opening first, so that its two dashes cannot also serve as the start
            // of the closing "-->".
            m_position += 3;
            return skipPast("-->", false);
        }
        if (!startsWith("!DOCTYPE"))
            return false;
        m_position += 8;
        while (!atEnd()) {
            if (*m_position == '"') {
                if (!skipQuoted())
                    return false;
                continue;
            }
            // The internal subset has declarations with their own ">", so only "]>" outside quotes
            // ends it.
            if (*m_position == '[')
                return skipPast("]>", true);
            if (*m_position == '>') {
                ++m_position;
                return true;
            }
            ++m_position;
        }
        return false;
    }

    // After "<": the tag's name up to a blank, "<" or ">", then anything (quotes skipped) up to ">".
    bool readTag(std::string_view& name, bool& selfClosing)
    {
        const char* start = m_position;
        while (!atEnd() && std::string_view(" \r\n\t<>").find(*m_position) == std::string_view::npos)
            ++m_position;
        if (atEnd())
            return false;
        // A closing tag keeps its leading slash in the name, which is how handleTag tells "/dict"
        // from "dict".
        name = std::string_view(start, std::size_t(m_position - start));
        while (!atEnd() && *m_position != '>') {
            if (*m_position == '<')
                return false;
            if (*m_position == '"') {
                if (!skipQuoted())
                    return false;
                continue;
            }
            ++m_position;
        }
        if (atEnd())
            return false;
        // Looking one character back is valid because at least the "<" precedes. The slash belongs
        // to the name in "dict/" and is cut off there; after a blank, as in "dict /", the name is
        // already clean.
        selfClosing = m_position[-1] == '/';
        if (selfClosing && name.ends_with('/'))
            name.remove_suffix(1);
        ++m_position;
        return true;
    }

    // The text of a scalar element: comments and CDATA sections may interrupt it, and it must end with
    // the element's own closing tag.
    bool skipContent(std::string_view name)
    {
        while (true) {
            while (!atEnd() && *m_position != '<')
                ++m_position;
            if (atEnd())
                return false;
            ++m_position;
            if (startsWith("!--")) {
                m_position += 3;
                if (!skipPast("-->", false))
                    return false;
                continue;
            }
            if (startsWith("![CDATA[")) {
                m_position += 8;
                if (!skipPast("]]>", false))
                    return false;
                continue;
            }
            // A scalar may not contain another element, so any other tag is malformed.
            if (!startsWith("/"))
                return false;
            ++m_position;
            if (!startsWith(name))
                return false;
            m_position += name.size();
            // Blanks may follow the name, but nothing else: for "string" the closing tag
            // "/strings" fails at the extra letter.
            skipWhitespace();
            if (atEnd() || *m_position != '>')
                return false;
            ++m_position;
            return true;
        }
    }

    // A verdict ends the scan: libplist stops reading once its top-level value is complete, so trailing
    // text is no concern of either.
    std::optional<Verdict> handleTag(std::string_view name, bool selfClosing)
    {
        if (name == "plist")
            return openPlist(selfClosing);
        if (name == "/plist")
            return closePlist();
        if (name == "/dict")
            return closeContainer(OpenTag::Dictionary);
        if (name == "/array")
            return closeContainer(OpenTag::Array);
        const std::optional<ElementKind> kind = valueElementKind(name);
        if (!kind)
            return Verdict::Malformed;
        return addValue(*kind, name, selfClosing);
    }

    std::optional<Verdict> openPlist(bool selfClosing)
    {
        // Cleared here and set by addValue, so that a plist element closed without a value is
        // malformed.
        m_hasContent = false;
        // A plist tag that follows a finished top-level value, such as a self-closing dict, ends
        // the scan with success.
        if (m_openTags.empty() && m_rootSeen)
            return Verdict::Accepted;
        if (selfClosing || !m_openTags.empty())
            return Verdict::Malformed;
        m_openTags.push_back(OpenTag::Plist);
        return std::nullopt;
    }

    std::optional<Verdict> closePlist()
    {
        // An unclosed dict or array would be on top of the stack instead of the plist, so this
        // also catches wrong nesting.
        if (!m_hasContent || m_openTags.empty() || m_openTags.back() != OpenTag::Plist)
            return Verdict::Malformed;
        m_openTags.pop_back();
        return std::nullopt;
    }

    std::optional<Verdict> closeContainer(OpenTag tag)
    {
        if (m_openTags.empty() || m_openTags.back() != tag || m_parents.empty())
            return Verdict::Malformed;
        m_openTags.pop_back();
        m_parents.pop_back();
        // The last parent gone means the top-level container is complete. After a self-closing one
        // its entry stays at the bottom, so later containers do not get here and the scan runs on
        // to the end.
        if (m_parents.empty())
            return Verdict::Accepted;
        return std::nullopt;
    }

    std::optional<Verdict> addValue(ElementKind kind, std::string_view name, bool selfClosing)
    {
        m_hasContent = true;
        // Counts before reading the content, so the limit holds for keys and nested elements
        // alike.
        if (++m_elementCount > PropertyListReader::kMaximumNodeCount)
            return Verdict::TooLarge;
        if (kind == ElementKind::Scalar && !selfClosing && !skipContent(name))
            return Verdict::Malformed;
        // From the second value on, m_parents has an entry, which the else branch relies on: a
        // scalar at the top ended the scan, a container was pushed below, and removing the last
        // parent ends the scan too.
        if (!m_rootSeen) {
            m_rootSeen = true;
            if (kind == ElementKind::Scalar)
                return Verdict::Accepted;
        } else {
            // Keys and values both count: libplist looks up each key as its value is added.
            Parent& parent = m_parents.back();
            // The limit is doubled because three entries make six children.
            if (parent.kind == ElementKind::Dictionary
                && ++parent.children > 2 * PropertyListXmlGuard::kMaximumDictionaryEntries)
                return Verdict::TooLarge;
        }
        if (kind == ElementKind::Scalar)
            return std::nullopt;
        // Tested before the push: with 512 containers around it, one more is refused even when it
        // is self-closing, as in PropertyListNode's conversions.
        if (m_parents.size() >= std::size_t(PropertyListReader::kMaximumDepth))
            return Verdict::TooDeep;
        // The top-level container is libplist's parent from here on, even when it is self-closing.
        if (selfClosing && !m_parents.empty())
            return std::nullopt;
        m_parents.push_back(Parent{kind});
        // A self-closing top-level container gets a parent entry but no open tag, so later values
        // are charged to it while a closing tag for it is malformed.
        if (!selfClosing)
            m_openTags.push_back(kind == ElementKind::Dictionary ? OpenTag::Dictionary : OpenTag::Array);
        return std::nullopt;
    }

    const char* m_position;
    const char* m_end;
    std::vector<OpenTag> m_openTags;
    std::vector<Parent> m_parents;
    qint64 m_elementCount = 0;
    // Set by the first value, at whatever place it stands, and not reset.
    bool m_rootSeen = false;
    bool m_hasContent = false;
};

}

// Each call has its own scanner, so calls share no state. Empty data is malformed, since no value
// was seen.
PropertyListXmlGuard::Verdict PropertyListXmlGuard::check(const QByteArray& data)
{
    return MarkupScanner(data).scan();
}
