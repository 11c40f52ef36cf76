#pragma once

#include "MQXMLElement.h"
#include "XmlEventParser.h"

#include <QByteArray>

#include <optional>
#include <vector>

// Builds an MQXMLElement tree from XML bytes. Each run of character data the parser reports
// is trimmed of white space at both ends before it joins the element's text, so an element's
// value is its last non-empty run of text before a child starts or before its end. Input
// that is malformed, holds a DOCTYPE or nests deeper than the parser's limit gives no tree
// and a line in the log.
class MQXMLReader : public XmlEventParserDelegate {
public:
    explicit MQXMLReader(XmlEventParser::Limits limits = {});

    static MQXMLElement::Element elementForData(const QByteArray& data);
    // The root element of the document; null when it did not parse.
    MQXMLElement::Element parseForData(const QByteArray& data);

private:
    void elementStarted(const QString& name, const XmlAttributes& attributes) override;
    void elementEnded(const QString& name) override;
    void charactersFound(QStringView characters) override;

    // Hands the gathered text to the element as its value, when there is any.
    void moveCurrentStringTo(MQXMLElement& element);

    XmlEventParser::Limits m_limits;
    // The open elements, the root first; the root stays when it ends.
    std::vector<MQXMLElement::Element> m_elementStack;
    std::optional<QString> m_currentString;
};
