#pragma once

#include "XmlEventParserDelegate.h"

#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

// A node of a small XML document tree: a tag, a text value, attributes and children.
// An element without a tag is a bare text node. Attributes are elements too, each with
// the attribute's name as tag and its value as value, kept in insertion order.
//
// Trees may be as deep as memory allows: searching, writing and destroying a tree walk it
// with explicit lists rather than recursion. The written form grows with the square of the
// depth, since every line is indented by its level.
class MQXMLElement {
public:
    using Element = std::shared_ptr<MQXMLElement>;
    using Elements = std::vector<Element>;

    MQXMLElement() = default;
    ~MQXMLElement();
    MQXMLElement(const MQXMLElement&) = delete;
    MQXMLElement& operator=(const MQXMLElement&) = delete;

    static Element element(const QString& tag);
    static Element elementWithValue(const QString& tag, const QString& value);
    static Element elementValue(const QString& value);

    const std::optional<QString>& tag() const;
    void setTag(const std::optional<QString>& tag);
    const std::optional<QString>& value() const;
    void setValue(std::optional<QString> value);
    // Absent until the first child is added.
    const std::optional<Elements>& children() const;
    void setChildren(std::optional<Elements> children);
    // Absent until the first attribute is added.
    const std::optional<Elements>& params() const;
    void setParams(std::optional<Elements> params);

    void addChild(const Element& element);
    void addParameter(const QString& name, const QString& value);
    // The value of the first attribute with exactly this name.
    std::optional<QString> valueForParameter(const QString& name) const;
    // Replaces all attributes: a map's entries in key order, a parser's attributes in document order.
    void setAttributeDict(const QVariantMap& dictionary);
    void setAttributeDict(const XmlAttributes& attributes);
    // The attributes by name; of two with one name, the later wins.
    QVariantMap attributeDict() const;

    // Breadth first over the descendants (not this element): every element with exactly this
    // tag, without looking inside a match.
    Elements findElements(const QString& tag) const;
    Element findFirstElement(const QString& tag) const;
    Elements searchElement(const QString& tag, bool firstOnly) const;

    // Indented XML text, two blanks per level. Text and attribute values are escaped so
    // that the reader gives them back; a character XML 1.0 cannot carry at all (most
    // control characters, U+FFFE, U+FFFF, a lone surrogate) is written as U+FFFD. A tag or
    // attribute name that is not an XML name is written with '_' for what makes it none, and
    // of attributes written with one name only the first is, so the text always reads back.
    QString toXML(const std::optional<QString>& indent) const;

    QString description() const;
    QString debugDescription() const;

private:
    void appendOpening(QString& text, const QString& indent) const;

    std::optional<QString> m_tag;
    std::optional<QString> m_value;
    std::optional<Elements> m_children;
    std::optional<Elements> m_params;
};
