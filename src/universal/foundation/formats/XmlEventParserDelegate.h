#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// One attribute of an element start, as the document wrote it (entities replaced).
struct XmlAttribute {
    QString name;
    QString value;

    bool operator==(const XmlAttribute&) const = default;
};

// An element's attributes in document order; XML allows each name once.
using XmlAttributes = QList<XmlAttribute>;

// What XmlEventParser reports while it reads a document, in document order.
class XmlEventParserDelegate {
public:
    virtual ~XmlEventParserDelegate() = default;

    virtual void elementStarted(const QString& name, const XmlAttributes& attributes) = 0;
    virtual void elementEnded(const QString& name) = 0;
    // A run of character data. The parser hands text over in pieces: a run ends at
    // every line break, entity or character reference, CDATA boundary and at the end of
    // each piece of input it feeds to expat. The view is valid during the call only.
    virtual void charactersFound(QStringView characters) = 0;
};
