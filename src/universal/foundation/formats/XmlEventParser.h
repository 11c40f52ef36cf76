#pragma once

#include "XmlEventParserDelegate.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

// How deep XmlEventParser lets elements nest, how wide an element may be, and how much
// input it hands expat at a time.
struct XmlEventParserLimits {
    int maximumDepth = 10'000;
    int maximumAttributes = 10'000;
    // The bytes of every element name, attribute name and attribute value in the document, together.
    qsizetype maximumMarkupSize = qsizetype(64) << 20;
    // Text that spans two pieces arrives as two runs.
    qsizetype feedSize = qsizetype(1) << 20;
};

// Reads an XML document with expat and reports its elements and character data to a
// delegate. Documents come from outside, so the parser refuses what could make it read
// files or expand text without bound: an internal DTD subset or entity declaration stops
// it (a bare DOCTYPE naming the root or an external id is read), external entities are
// never loaded, a reference to an undeclared entity stops it, and so do nesting deeper,
// an element with more attributes or more markup in all than the limits allow. Names
// must be names of a UTF-8 document (XmlName), whatever the document's encoding.
// After a stop the delegate hears nothing more, and nothing the delegate or the parser
// throws crosses expat: it stops the parse instead. Input is fed to expat in pieces
// straight from the caller's bytes, so a large document is not copied.
class XmlEventParser {
public:
    enum class Error {
        None,
        Malformed,       // not well-formed XML, or not XML in a known encoding
        DoctypeRefused,  // a document type declaration with an internal subset
        EntityRefused,   // an entity declaration, or a reference to an undeclared entity
        TooDeep,         // elements nested deeper than the limit
        TooWide,         // an element with more attributes than the limit
        TooLarge,        // more names and attribute values in all than the limit
        Failed,          // the handling of an event threw (out of memory, say)
    };

    using Limits = XmlEventParserLimits;

    explicit XmlEventParser(XmlEventParserDelegate& delegate, Limits limits = {});
    ~XmlEventParser();
    XmlEventParser(const XmlEventParser&) = delete;
    XmlEventParser& operator=(const XmlEventParser&) = delete;

    // True when the whole document parsed; otherwise error() and errorText() say why.
    bool parse(QByteArrayView data);

    Error error() const;
    // Why the last parse failed, with the line and column; empty after a success.
    QString errorText() const;

private:
    class Session;

    XmlEventParserDelegate& m_delegate;
    Limits m_limits;
    Error m_error = Error::None;
    QString m_errorText;
};
