#include "XmlName.h"

#include <QByteArray>
#include <QString>

#include <expat.h>

#include <cstring>

namespace {

bool isAsciiNameStart(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_' || unit == u':';
}

bool isAsciiNameCharacter(char16_t unit)
{
    return isAsciiNameStart(unit) || (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-';
}

// What expat makes of "<name/>": true when it reads one element of exactly that name and nothing else.
bool expatReadsName(const QByteArray& name)
{
    struct Outcome {
        const QByteArray* expected;
        bool matched = false;
    } outcome{&name};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    if (!parser)
        return false;
    XML_SetUserData(parser, &outcome);
    XML_SetStartElementHandler(parser, [](void* userData, const XML_Char* element, const XML_Char** attributes) {
        auto& seen = *static_cast<Outcome*>(userData);
        seen.matched = !attributes[0] && std::strcmp(element, seen.expected->constData()) == 0;
    });
    const QByteArray document = "<" + name + "/>";
    const bool parsed = XML_Parse(parser, document.constData(), int(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return parsed && outcome.matched;
}

}

bool XmlName::isValid(QStringView name)
{
    if (name.isEmpty())
        return false;
    bool ascii = true;
    for (qsizetype index = 0; index < name.size() && ascii; ++index) {
        const char16_t unit = name[index].unicode();
        if (unit >= 0x80)
            ascii = false;
        else if (index == 0 ? !isAsciiNameStart(unit) : !isAsciiNameCharacter(unit))
            return false;
    }
    if (ascii)
        return true;
    const QByteArray utf8 = name.toUtf8();
    // The name goes into markup below: what could end it there is never part of a name anyway.
    if (utf8.contains('\0') || QString::fromUtf8(utf8) != name)
        return false;
    return expatReadsName(utf8);
}
