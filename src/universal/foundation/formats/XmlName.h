#pragma once

#include <QStringView>

// Element and attribute names as XmlEventParser reads them from a UTF-8
// document (no namespace processing, so a colon is a name character). Expat
// is more lenient with names in some other encodings, so the parser asks this
// of every name it reports, and a writer asks it before it writes one.
class XmlName {
public:
    static bool isValid(QStringView name);
};
