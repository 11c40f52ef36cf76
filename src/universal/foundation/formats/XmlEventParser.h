#pragma once

#include "XmlEventParserDelegate.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

// How deep XmlEventParser lets elements nest, and how much input it hands expat at a time.
struct XmlEventParserLimits {
    int maximumDepth = 10'000;
    // Text that spans two pieces arrives as two runs.
    qsizetype feedSize = qsizetype(1) << 20;
};

// Reads an XML document with expat and reports its elements and character data to a
// delegate. Documents come from outside, so the parser refuses what could make it read
// files or expand text without bound: a DOCTYPE (and so every entity declaration) stops
// it, external entities are never loaded, and nesting deeper than the limit stops it.
// Input is fed to expat in pieces straight from the caller's bytes, so a large document
// is not copied.
class XmlEventParser {
public:
    enum class Error {
        None,
        Malformed,       // not well-formed XML, or not XML in a known encoding
        DoctypeRefused,  // a document type declaration
        EntityRefused,   // an entity declaration
        TooDeep,         // elements nested deeper than the limit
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
