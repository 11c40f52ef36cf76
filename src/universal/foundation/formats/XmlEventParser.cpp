/*
 * Parses a document with expat and turns its C callbacks into calls on a delegate. Each parse()
 * builds a Session that registers its static callbacks with its own address as user data, then
 * feeds the input in pieces. Element and text events pass through handle(), which drops events
 * after a stop and turns exceptions into one; from there they are checked against the limits and
 * converted to QString. stop() keeps the first reason and aborts expat, so XML_Parse fails and
 * run() adds the position. parse() then copies the outcome out before the session ends.
 */
#include "XmlEventParser.h"

#include "XmlName.h"

#include <QSet>
#include <QStringDecoder>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// One run of expat over one document: the expat parser, the handlers' state and the
// reason it was stopped, if it was.
class XmlEventParser::Session {
public:
    Session(XmlEventParserDelegate& delegate, const Limits& limits)
        : m_parser(XML_ParserCreate(nullptr)), m_delegate(delegate), m_limits(limits)
    {
        // A constructor cannot return a failure, so a null parser is left for run() to report.
        if (!m_parser)
            return;
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &Session::startElement, &Session::endElement);
        XML_SetCharacterDataHandler(m_parser, &Session::characterData);
        XML_SetStartDoctypeDeclHandler(m_parser, &Session::startDoctype);
        XML_SetEntityDeclHandler(m_parser, &Session::entityDeclaration);
        XML_SetSkippedEntityHandler(m_parser, &Session::skippedEntity);
        // No external entity handler is installed, so expat never loads one; parameter
        // entities are not even parsed. Expat's amplification limits stay at their defaults.
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~Session()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }

    // Expat holds this object's address and the session frees the parser, so a copy would free it
    // twice while callbacks still went to the first object.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool run(QByteArrayView data, qsizetype feedSize)
    {
        if (!m_parser) {
            m_error = Error::Malformed;
            m_errorText = QStringLiteral("the XML parser could not be created");
            return false;
        }
        // XML_Parse takes its length as an int, which 2^30 fits. The lower bound of 1 keeps the
        // loop advancing when the feed size is zero or negative.
        const qsizetype piece = std::clamp<qsizetype>(feedSize, 1, qsizetype(1) << 30);
        qsizetype offset = 0;
        // The body runs once even for empty input, so expat still gets a final call and can report
        // that there is no root element. With pieces of 1 MiB, 2.5 MiB of data goes in as 1, 1 and
        // 0.5 MiB, and only the third call is marked last.
        do {
            const qsizetype length = std::min(piece, data.size() - offset);
            const bool last = offset + length == data.size();
            // A stop() made inside a callback also surfaces here as a failed call, so syntax
            // errors and refusals share one path.
            if (XML_Parse(m_parser, data.data() + offset, int(length), last) != XML_STATUS_OK) {
                describeFailure();
                return false;
            }
            offset += length;
        } while (offset < data.size());
        return true;
    }

    Error error() const { return m_error; }
    const QString& errorText() const { return m_errorText; }

private:
    static Session& of(void* userData) { return *static_cast<Session*>(userData); }

    // Runs one event's handling unless the parse was stopped; whatever it throws stops the parse.
    template <typename Handle>
    static void handle(void* userData, Handle handleEvent)
    {
        // Expat may still deliver a few callbacks after XML_StopParser(), such as the end of an
        // empty element; this check keeps them from the delegate.
        Session& session = of(userData);
        if (session.m_error != Error::None)
            return;
        // Expat is C code, so an exception must not unwind through its frames. It is recorded as a
        // stop, and XML_Parse then returns normally with a failure.
        try {
            handleEvent(session);
        } catch (const std::exception& exception) {
            session.stop(Error::Failed, QStringLiteral("the document could not be handled: %1")
                                            .arg(QString::fromLocal8Bit(exception.what())));
        } catch (...) {
            session.stop(Error::Failed, QStringLiteral("the document could not be handled"));
        }
    }

    static void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        handle(userData, [name, attributes](Session& session) { session.elementStarted(name, attributes); });
    }

    static void XMLCALL endElement(void* userData, const XML_Char* name)
    {
        handle(userData, [name](Session& session) {
            // Balances the increment in elementStarted(). The name needs no second validity check,
            // because the delegate hears of an end only if the matching start was accepted.
            --session.m_depth;
            session.m_delegate.elementEnded(session.nameText(name));
        });
    }

    static void XMLCALL characterData(void* userData, const XML_Char* text, int length)
    {
        handle(userData, [text, length](Session& session) {
            const QByteArrayView bytes(text, length);
            // One buffer for every run, so runs of blanks between elements cost no allocation.
            session.m_text.resize(session.m_decoder.requiredSpace(bytes.size()));
            // requiredSpace() is an upper bound, so the buffer is usually longer than the text;
            // the returned end, not the buffer's size, bounds the view.
            const QChar* end = session.m_decoder.appendToBuffer(session.m_text.data(), bytes);
            session.m_delegate.charactersFound(QStringView(session.m_text.constData(), end));
        });
    }

    void elementStarted(const XML_Char* name, const XML_Char** attributes)
    {
        // The root counts as level 1, so with a maximum of 10,000 the element at level 10,001 is
        // refused. The count is not undone on refusal, as no later event is handled.
        if (++m_depth > m_limits.maximumDepth) {
            stop(Error::TooDeep, QStringLiteral("elements nested deeper than %1 levels").arg(m_limits.maximumDepth));
            return;
        }
        // The total covers the whole document and is never reset, and repeated names count each
        // time. For example, a start tag a with the attribute b="cd" adds 1 + 1 + 2 = 4 bytes.
        // Counting comes before any conversion, so a refused element costs no strings.
        m_markupSize += qsizetype(std::strlen(name));
        qsizetype count = 0;
        // Expat passes names and values alternately in one array that ends with a null name, hence
        // the step of two.
        for (const XML_Char** pair = attributes; pair[0]; pair += 2) {
            if (++count > m_limits.maximumAttributes) {
                stop(Error::TooWide, QStringLiteral("an element with more than %1 attributes").arg(m_limits.maximumAttributes));
                return;
            }
            m_markupSize += qsizetype(std::strlen(pair[0]) + std::strlen(pair[1]));
        }
        if (m_markupSize > m_limits.maximumMarkupSize) {
            stop(Error::TooLarge, QStringLiteral("names and attribute values of more than %1 bytes in all")
                                      .arg(m_limits.maximumMarkupSize));
            return;
        }
        // The list is reused from element to element. A delegate that keeps a copy is unaffected,
        // since QList is implicitly shared and detaches on change.
        m_attributes.clear();
        for (const XML_Char** pair = attributes; pair[0]; pair += 2) {
            // On a bad name validName() has already stopped the parse, so returning is enough and
            // the delegate never hears of the element.
            std::optional<QString> attributeName = validName(pair[0]);
            if (!attributeName)
                return;
            m_attributes.append({*std::move(attributeName), QString::fromUtf8(pair[1])});
        }
        if (const std::optional<QString> elementName = validName(name))
            m_delegate.elementStarted(*elementName, m_attributes);
    }

    // This handler and the next two call stop() directly instead of through handle(), as they run
    // no delegate code.
    static void XMLCALL startDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*,
                                     int hasInternalSubset)
    {
        // Without an external entity handler expat never loads the external subset, so
        // only an internal subset can declare anything.
        if (hasInternalSubset)
            of(userData).stop(Error::DoctypeRefused,
                              QStringLiteral("document type declarations with an internal subset are refused"));
    }

    static void XMLCALL entityDeclaration(void* userData, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of(userData).stop(Error::EntityRefused, QStringLiteral("entity declarations are refused"));
    }

    // A reference to an entity no declaration that was read defines (the external subset is never read).
    static void XMLCALL skippedEntity(void* userData, const XML_Char*, int)
    {
        of(userData).stop(Error::EntityRefused, QStringLiteral("references to undeclared entities are refused"));
    }

    // The first reason wins; later calls change nothing. XML_FALSE makes the stop final rather
    // than resumable, so the current XML_Parse call returns an error. Call this only from within a
    // callback, while expat is parsing.
    void stop(Error error, const QString& reason)
    {
        if (m_error != Error::None)
            return;
        m_error = error;
        m_errorText = reason;
        XML_StopParser(m_parser, XML_FALSE);
    }

    void describeFailure()
    {
        const QString position = QStringLiteral(" at line %1, column %2")
                                     .arg(qulonglong(XML_GetCurrentLineNumber(m_parser)))
                                     .arg(qulonglong(XML_GetCurrentColumnNumber(m_parser)) + 1);
        // After a stop() expat's own code says merely that parsing was aborted, so its text is
        // used only when no reason was recorded.
        if (m_error == Error::None) {
            m_error = Error::Malformed;
            m_errorText = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)));
        }
        m_errorText += position;
    }

    // The name as text when it is an XML name; otherwise the parse stops.
    std::optional<QString> validName(const XML_Char* name)
    {
        QString text = nameText(name);
        // Checking a name outside ASCII starts another expat parser, so names that passed are
        // remembered. Invalid ones need no entry, because the first ends the parse.
        if (m_validNames.contains(text))
            return text;
        if (!XmlName::isValid(text)) {
            // The quoted name is cut to 100 UTF-16 units to keep the message short.
            stop(Error::Malformed, QStringLiteral("not an XML name: %1").arg(text.left(100)));
            return std::nullopt;
        }
        if (m_validNames.size() < qsizetype(kMaximumSharedNames))
            m_validNames.insert(text);
        return text;
    }

    // Element and attribute names repeat throughout a document: each distinct one is
    // converted once and shared by every element that carries it.
    QString nameText(const XML_Char* name)
    {
        const std::string_view key(name);
        const auto found = m_names.find(key);
        if (found != m_names.end())
            return found->second;
        QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
        if (m_names.size() < kMaximumSharedNames)
            m_names.emplace(std::string(key), text);
        return text;
    }

    // Bounds both name caches, so a document full of distinct names cannot grow them without end.
    // Names beyond the limit still work; they are converted and checked at each use.
    static constexpr std::size_t kMaximumSharedNames = 4096;

    XML_Parser m_parser;
    XmlEventParserDelegate& m_delegate;
    Limits m_limits;
    int m_depth = 0;
    qsizetype m_markupSize = 0;
    Error m_error = Error::None;
    QString m_errorText;
    XmlAttributes m_attributes;
    // Expat reports text as UTF-8 whatever the document's encoding and does not split a character
    // between calls, so no decoder state has to carry over from one run to the next.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
    QString m_text;
    // The transparent comparison lets find() take a string_view, so a lookup builds no
    // std::string.
    std::map<std::string, QString, std::less<>> m_names;
    QSet<QString> m_validNames;
};

// Only a reference to the delegate is kept, so the delegate must outlive every call to parse().
XmlEventParser::XmlEventParser(XmlEventParserDelegate& delegate, Limits limits)
    : m_delegate(delegate), m_limits(limits)
{
}

XmlEventParser::~XmlEventParser() = default;

bool XmlEventParser::parse(QByteArrayView data)
{
    // A fresh session per call means depth, totals and caches start from nothing, so one
    // XmlEventParser can read several documents in turn.
    Session session(m_delegate, m_limits);
    const bool parsed = session.run(data, m_limits.feedSize);
    m_error = session.error();
    m_errorText = session.errorText();
    return parsed;
}

XmlEventParser::Error XmlEventParser::error() const
{
    return m_error;
}

QString XmlEventParser::errorText() const
{
    return m_errorText;
}
