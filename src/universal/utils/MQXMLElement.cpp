#include "MQXMLElement.h"

#include "Formatter.h"
#include "XmlName.h"

#include <QSet>

#include <deque>
#include <utility>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Of the code units below 0x20, XML 1.0 permits just these three.
bool isAllowedControl(char16_t unit)
{
    return unit == u'\t' || unit == u'\n' || unit == u'\r';
}

// Appends the text with the markup characters as entities, the characters that parsing would
// change as character references, and the characters XML 1.0 cannot hold as U+FFFD. In an
// attribute the quote is escaped, and tab and line breaks too, because the parser turns them
// into blanks there; in text a carriage return would become a line feed.
void appendEscaped(QString& out, QStringView text, bool attribute)
{
    const qsizetype count = text.size();
    for (qsizetype index = 0; index < count; ++index) {
        const char16_t unit = text[index].unicode();
        // A valid surrogate pair is copied whole. U+1F600, stored as D83D DE00, would otherwise
        // reach the check below one half at a time and come out as two replacement characters.
        if (QChar::isHighSurrogate(unit) && index + 1 < count && QChar::isLowSurrogate(text[index + 1].unicode())) {
            out += text.mid(index, 2);
            ++index;
            continue;
        }
        // The continue statements go on with the outer loop, so an escaped character skips the
        // append at the end. Escaping '>' also keeps "]]>", which XML forbids in text, from
        // appearing.
        switch (unit) {
        case u'&': out += u"&amp;"; continue;
        case u'<': out += u"&lt;"; continue;
        case u'>': out += u"&gt;"; continue;
        case u'\r': out += u"&#13;"; continue;
        default: break;
        }
        if (attribute) {
            switch (unit) {
            case u'"': out += u"&quot;"; continue;
            case u'\t': out += u"&#9;"; continue;
            case u'\n': out += u"&#10;"; continue;
            default: break;
            }
        }
        // A high surrogate at the end of the text, or one without its low half, was not taken as a
        // pair above and is replaced here.
        const bool forbidden = (unit < 0x20 && !isAllowedControl(unit)) || QChar::isSurrogate(unit) ||
                               unit == 0xFFFE || unit == 0xFFFF;
        out += forbidden ? QChar(kReplacement) : QChar(unit);
    }
}

void appendText(QString& out, const std::optional<QString>& text, bool attribute)
{
    // An absent value adds nothing, so an attribute without one is written as name="".
    if (text)
        appendEscaped(out, *text, attribute);
}

bool isAsciiNameCharacter(QChar character)
{
    const char16_t unit = character.unicode();
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9')
        || unit == u'_' || unit == u':' || unit == u'.' || unit == u'-';
}

// The tag as written: an XML name as it is, anything else with each character that is
// not an ASCII name character as '_' (and '_' in front of a leading digit, '.' or '-'),
// so that what is written always reads back.
QString writtenName(const std::optional<QString>& tag)
{
    const QString name = tag.value_or(QString());
    if (XmlName::isValid(name))
        return name;
    QString escaped;
    for (QChar character : name)
        escaped += isAsciiNameCharacter(character) ? character : QChar(u'_');
    if (escaped.isEmpty() || !XmlName::isValid(escaped))
        escaped.prepend(u'_');
    return escaped;
}

void appendClosing(QString& out, const QString& indent, const std::optional<QString>& tag)
{
    out += indent;
    out += u"</";
    out += writtenName(tag);
    out += u">\n";
}

QString orEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

}

MQXMLElement::~MQXMLElement()
{
    // Destroying a child that owns children of its own would recurse once per level; instead
    // such children are taken over here and emptied one at a time.
    Elements pending;
    const auto detach = [&pending](std::optional<Elements>& list) {
        if (!list)
            return;
        for (Element& element : *list) {
            // A child that is also held elsewhere keeps its lists, since the other owner still
            // needs them. Leaves stay in the list, because destroying them goes no deeper.
            if (element && element.use_count() == 1 && (element->m_children || element->m_params))
                pending.push_back(std::move(element));
        }
        list.reset();
    };
    detach(m_children);
    detach(m_params);
    while (!pending.empty()) {
        // Moved out before the pop, because detach may grow pending and would invalidate a
        // reference into it. By the end of each round the element has lost both lists, so its own
        // destructor has nothing left to walk.
        const Element element = std::move(pending.back());
        pending.pop_back();
        detach(element->m_children);
        detach(element->m_params);
    }
}

MQXMLElement::Element MQXMLElement::element(const QString& tag)
{
    Element made = std::make_shared<MQXMLElement>();
    made->m_tag = tag;
    return made;
}

MQXMLElement::Element MQXMLElement::elementWithValue(const QString& tag, const QString& value)
{
    Element made = element(tag);
    made->m_value = value;
    return made;
}

// The tag stays absent, which makes toXML write the value as a line of bare text.
MQXMLElement::Element MQXMLElement::elementValue(const QString& value)
{
    Element made = std::make_shared<MQXMLElement>();
    made->m_value = value;
    return made;
}

const std::optional<QString>& MQXMLElement::tag() const
{
    return m_tag;
}

void MQXMLElement::setTag(const std::optional<QString>& tag)
{
    m_tag = tag;
}

const std::optional<QString>& MQXMLElement::value() const
{
    return m_value;
}

void MQXMLElement::setValue(std::optional<QString> value)
{
    m_value = std::move(value);
}

const std::optional<MQXMLElement::Elements>& MQXMLElement::children() const
{
    return m_children;
}

// Null entries are tolerated: search, output and teardown pass over them. A present but empty list
// still counts as a children list in toXML.
void MQXMLElement::setChildren(std::optional<Elements> children)
{
    m_children = std::move(children);
}

const std::optional<MQXMLElement::Elements>& MQXMLElement::params() const
{
    return m_params;
}

// The list must hold no null pointers, because the attribute lookups and appendOpening dereference
// each entry.
void MQXMLElement::setParams(std::optional<Elements> params)
{
    m_params = std::move(params);
}

// The element is shared, not copied. It must not be added below itself, or toXML would never come
// to an end.
void MQXMLElement::addChild(const Element& element)
{
    if (!element)
        return;
    if (!m_children)
        m_children.emplace();
    m_children->push_back(element);
}

// Names are not checked for duplicates. After adding a=1 and then a=2, valueForParameter gives 1,
// attributeDict gives 2, and toXML writes both.
void MQXMLElement::addParameter(const QString& name, const QString& value)
{
    if (!m_params)
        m_params.emplace();
    m_params->push_back(elementWithValue(name, value));
}

// The result is absent both when no attribute has the name and when the matching one has no value.
std::optional<QString> MQXMLElement::valueForParameter(const QString& name) const
{
    if (!m_params)
        return std::nullopt;
    for (const Element& param : *m_params) {
        if (param->m_tag == name)
            return param->m_value;
    }
    return std::nullopt;
}

void MQXMLElement::setAttributeDict(const QVariantMap& dictionary)
{
    m_params.reset();
    for (auto entry = dictionary.cbegin(); entry != dictionary.cend(); ++entry)
        addParameter(entry.key(), entry.value().toString());
}

void MQXMLElement::setAttributeDict(const XmlAttributes& attributes)
{
    m_params.reset();
    // Leaves the list absent rather than empty, as the map overload does for an empty map.
    if (attributes.isEmpty())
        return;
    m_params.emplace();
    m_params->reserve(std::size_t(attributes.size()));
    for (const XmlAttribute& attribute : attributes)
        m_params->push_back(elementWithValue(attribute.name, attribute.value));
}

QVariantMap MQXMLElement::attributeDict() const
{
    QVariantMap dictionary;
    if (m_params) {
        for (const Element& param : *m_params)
            dictionary.insert(orEmpty(param->m_tag), orEmpty(param->m_value));
    }
    return dictionary;
}

MQXMLElement::Elements MQXMLElement::findElements(const QString& tag) const
{
    return searchElement(tag, false);
}

MQXMLElement::Element MQXMLElement::findFirstElement(const QString& tag) const
{
    Elements found = searchElement(tag, true);
    return found.empty() ? nullptr : found.front();
}

// With children a, which contains a b, and then b, a search for "b" queues a and b. The b inside a
// joins the end of the queue, so the direct child is found first.
MQXMLElement::Elements MQXMLElement::searchElement(const QString& tag, bool firstOnly) const
{
    Elements found;
    // Points into the children lists without raising any use count, so the tree must not change
    // during the search.
    std::deque<const Element*> queue;
    const auto enqueueChildren = [&queue](const MQXMLElement& element) {
        if (!element.m_children)
            return;
        for (const Element& child : *element.m_children) {
            if (child)
                queue.push_back(&child);
        }
    };
    enqueueChildren(*this);
    while (!queue.empty()) {
        const Element& element = *queue.front();
        queue.pop_front();
        // An absent tag equals no string, not even an empty one, so bare text nodes never match.
        if (element->m_tag == tag) {
            found.push_back(element);
            if (firstOnly)
                break;
        } else {
            enqueueChildren(*element);
        }
    }
    return found;
}

void MQXMLElement::appendOpening(QString& text, const QString& indent) const
{
    text += indent;
    text += u'<';
    text += writtenName(m_tag);
    if (m_params) {
        QSet<QString> written;
        for (const Element& param : *m_params) {
            const QString name = writtenName(param->m_tag);
            // XML allows a name once per element; the first is the one valueForParameter finds.
            if (written.contains(name))
                continue;
            written.insert(name);
            text += u' ';
            text += name;
            text += u"=\"";
            appendText(text, param->m_value, true);
            text += u'"';
        }
    }
    text += u'>';
}

QString MQXMLElement::toXML(const std::optional<QString>& indent) const
{
    QString text;
    QString currentIndent = orEmpty(indent);
    // Writes one element up to its children; true when it has a children list to write.
    const auto open = [&text, &currentIndent](const MQXMLElement& element) {
        if (!element.m_tag) {
            text += currentIndent;
            appendText(text, element.m_value, false);
            text += u'\n';
            return false;
        }
        element.appendOpening(text, currentIndent);
        if (!element.m_children) {
            appendText(text, element.m_value, false);
            appendClosing(text, QString(), *element.m_tag);
            return false;
        }
        text += u'\n';
        if (element.m_value) {
            text += currentIndent;
            appendText(text, element.m_value, false);
            text += u'\n';
        }
        return true;
    };

    struct Frame {
        const MQXMLElement* element;
        std::size_t nextChild;
    };
    std::vector<Frame> openElements;
    if (open(*this)) {
        openElements.push_back({this, 0});
        currentIndent += u"  ";
    }
    while (!openElements.empty()) {
        Frame& frame = openElements.back();
        const Elements& children = *frame.element->m_children;
        if (frame.nextChild < children.size()) {
            const MQXMLElement* child = children[frame.nextChild++].get();
            if (child && open(*child)) {
                openElements.push_back({child, 0});
                currentIndent += u"  ";
            }
            continue;
        }
        const MQXMLElement* closed = frame.element;
        openElements.pop_back();
        currentIndent.chop(2);
        appendClosing(text, currentIndent, closed->m_tag);
    }
    return text;
}

QString MQXMLElement::description() const
{
    return Formatter::format("MQXMLElement<%@>", m_tag ? *m_tag : QStringLiteral("!--Value"));
}

// The child count appears only when there are children, and a node without a tag does not show its
// value.
QString MQXMLElement::debugDescription() const
{
    const QString note = m_children && !m_children->empty()
                             ? Formatter::format("(%d children)", qulonglong(m_children->size()))
                             : QString();
    if (m_tag && m_value)
        return Formatter::format("MQXMLElement<%@=%@>%@", *m_tag, *m_value, note);
    if (m_tag)
        return Formatter::format("MQXMLElement<%@>%@", *m_tag, note);
    return Formatter::format("MQXMLElement<>%@", note);
}
