#include "MQXMLReader.h"

#include "DXLCLLogFile.h"

#include <utility>

namespace {

// The documents refused for their size rather than for being broken.
bool isOverLimit(XmlEventParser::Error error)
{
    using Error = XmlEventParser::Error;
    return error == Error::TooDeep || error == Error::TooWide || error == Error::TooLarge || error == Error::Failed;
}

}

MQXMLReader::MQXMLReader(XmlEventParser::Limits limits) : m_limits(limits)
{
}

MQXMLElement::Element MQXMLReader::elementForData(const QByteArray& data)
{
    MQXMLReader reader;
    return reader.parseForData(data);
}

MQXMLElement::Element MQXMLReader::parseForData(const QByteArray& data)
{
    m_elementStack.clear();
    m_currentString.reset();
    XmlEventParser parser(*this, m_limits);
    const bool parsed = parser.parse(data);
    MQXMLElement::Element root = parsed && !m_elementStack.empty() ? m_elementStack.back() : nullptr;
    // A failed parse leaves a partial tree: let it go now rather than with the next document.
    m_elementStack.clear();
    m_currentString.reset();
    if (!parsed) {
        if (isOverLimit(parser.error()))
            DXLogError("XML document of %d bytes refused: %@", static_cast<long long>(data.size()),
                       parser.errorText());
        else
            DXLogWarn("XML document of %d bytes not read: %@", static_cast<long long>(data.size()),
                      parser.errorText());
    }
    return root;
}

void MQXMLReader::elementStarted(const QString& name, const XmlAttributes& attributes)
{
    MQXMLElement::Element element = MQXMLElement::element(name);
    element->setAttributeDict(attributes);
    if (!m_elementStack.empty()) {
        MQXMLElement& parent = *m_elementStack.back();
        // Must happen before the child is pushed. In <a>x<b/>y</a>, x becomes the value of a when
        // b starts, and y replaces it when a ends.
        moveCurrentStringTo(parent);
        parent.addChild(element);
    }
    m_elementStack.push_back(std::move(element));
    m_currentString.reset();
}

void MQXMLReader::elementEnded(const QString&)
{
    if (!m_elementStack.empty())
        moveCurrentStringTo(*m_elementStack.back());
    m_currentString.reset();
    // The root is kept for parseForData to return.
    if (m_elementStack.size() > 1)
        m_elementStack.pop_back();
}

void MQXMLReader::charactersFound(QStringView characters)
{
    const QStringView trimmed = characters.trimmed();
    if (trimmed.isEmpty())
        return;
    if (m_currentString)
        m_currentString->append(trimmed);
    else
        m_currentString = trimmed.toString();
}

void MQXMLReader::moveCurrentStringTo(MQXMLElement& element)
{
    // The exchange leaves the member absent; a plain move would leave it holding a moved-from
    // string.
    if (m_currentString && !m_currentString->isEmpty())
        element.setValue(std::exchange(m_currentString, std::nullopt));
}
