#pragma once

#include "FormatArgument.h"

#include <QList>
#include <QString>

// printf-style formatting with the object placeholder "%@", so that format
// texts such as "Refresh Start %@" stay written as users and servers see them.
//
// Supported: "%@", "%%", and the conversions d i u x X o c s f F e E g G with
// the flags "-+ #0", a width, a precision and the length modifiers
// hh h l ll q z j t L (which are accepted and ignored: the argument's own type
// decides), and "%p" for an address passed as a quintptr ("0x1a03", "0x0"). A conversion without an argument prints nothing; an unknown one is
// copied as written.
class Formatter {
public:
    static QString formatList(QStringView format, const QList<FormatArgument>& arguments);

    template <typename... Args>
    static QString format(QStringView format, const Args&... arguments)
    {
        return formatList(format, QList<FormatArgument>{FormatArgument(arguments)...});
    }

    // A UTF-8 format text, as a string literal in the code.
    template <typename... Args>
    static QString format(const char* format, const Args&... arguments)
    {
        return formatList(QString::fromUtf8(format), QList<FormatArgument>{FormatArgument(arguments)...});
    }
};
