/*
 * Walks a format text once from left to right, copying literal text and giving each recognised
 * conversion the next argument. Texts, characters and addresses are assembled as strings and
 * padded here, while numbers go through snprintf with a rebuilt specification. The argument index
 * moves only when an argument is printed, so "%%" and conversions copied as written leave it for
 * the next placeholder.
 */
#include "Formatter.h"

#include <cstdio>

namespace {

// The parts of one conversion as written. The precision keeps its dot, which tells "%.f"
// (precision zero) from "%f" (none given).
struct Conversion {
    QString flags;
    QString width;
    QString precision;
    QChar type;
};

bool isFlag(QChar c)
{
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

bool isLengthModifier(QChar c)
{
    return c == u'h' || c == u'l' || c == u'q' || c == u'z' || c == u'j' || c == u't' || c == u'L';
}

bool isSignedType(QChar type)
{
    return type == u'd' || type == u'i';
}

bool isUnsignedType(QChar type)
{
    return type == u'u' || type == u'x' || type == u'X' || type == u'o';
}

// The C type passed must match the specification: long long for the integer types, which convert
// marks with "ll", and double for the rest. The types "@", "s", "c" and "p" must not get here.
int printInto(char* buffer, size_t size, const QByteArray& spec, const FormatArgument& argument, QChar type)
{
    if (isSignedType(type))
        return std::snprintf(buffer, size, spec.constData(), argument.signedValue());
    if (isUnsignedType(type))
        return std::snprintf(buffer, size, spec.constData(), argument.unsignedValue());
    return std::snprintf(buffer, size, spec.constData(), argument.realValue());
}

QString printfText(const QByteArray& spec, const FormatArgument& argument, QChar type)
{
    char buffer[512];
    const int written = printInto(buffer, sizeof buffer, spec, argument, type);
    if (written < 0)
        return {};
    // snprintf returns the full length without the terminator even when it cuts the output.
    // "%1000d" answers 1000, so the second pass gets 1001 bytes.
    if (static_cast<size_t>(written) < sizeof buffer)
        return QString::fromLatin1(buffer, written);
    QByteArray large(written + 1, '\0');
    printInto(large.data(), large.size(), spec, argument, type);
    return QString::fromLatin1(large.constData(), written);
}

QString padded(const QString& text, const Conversion& conversion)
{
    QString result = text;
    // Cuts before padding, as printf does: "%5.3s" of "abcdef" gives "abc" behind two blanks. A
    // dot alone cuts to nothing. Both numbers count UTF-16 units, not bytes or terminal cells.
    if (!conversion.precision.isEmpty())
        result.truncate(conversion.precision.mid(1).toInt());
    const int width = conversion.width.toInt();
    if (width > result.size()) {
        if (conversion.flags.contains(u'-'))
            result = result.leftJustified(width);
        else
            result = result.rightJustified(width);
    }
    return result;
}

QString convert(const Conversion& conversion, const FormatArgument& argument)
{
    const QChar type = conversion.type;
    if (type == u'@' || type == u's')
        return padded(argument.objectText(), conversion);
    if (type == u'c')
        return padded(QString(QChar(static_cast<char16_t>(argument.unsignedValue()))), conversion);
    // As the platform prints addresses: "0x" and lowercase hex, "0x0" for null.
    if (type == u'p')
        return padded(QStringLiteral("0x") + QString::number(argument.unsignedValue(), 16), conversion);
    // The written length modifier was dropped while parsing, so "%5hd" becomes "%5lld", matching
    // the 64-bit value that is passed.
    QByteArray spec = (u'%' + conversion.flags + conversion.width + conversion.precision).toLatin1();
    if (isSignedType(type) || isUnsignedType(type))
        spec += "ll";
    spec += static_cast<char>(type.unicode());
    return printfText(spec, argument, type);
}

bool isConversionType(QChar c)
{
    static const QString types = QStringLiteral("@diuxXocspfFeEgG");
    return types.contains(c);
}

}

QString Formatter::formatList(QStringView format, const QList<FormatArgument>& arguments)
{
    // Room for the texts as they are, so that a path built of long parts is not copied as it grows.
    qsizetype room = format.size();
    // The 16 is only an estimate for an argument that is not text; a longer result still grows as
    // needed.
    for (const FormatArgument& argument : arguments)
        room += argument.kind() == FormatArgument::Kind::Text ? argument.objectText().size() : 16;
    QString result;
    result.reserve(room);
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < format.size()) {
        const qsizetype start = format.indexOf(u'%', i);
        if (start < 0) {
            result += format.sliced(i);
            break;
        }
        result += format.sliced(i, start - i);
        i = start + 1;
        if (i < format.size() && format[i] == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        // A plain "%@", most paths and messages: the argument's text as it is.
        if (i < format.size() && format[i] == u'@') {
            ++i;
            if (next < arguments.size())
                result += arguments[next++].objectText();
            continue;
        }
        Conversion conversion;
        // Flags are read before the width, so in "%05d" the "0" is a flag and the width is "5".
        while (i < format.size() && isFlag(format[i]))
            conversion.flags += format[i++];
        // isDigit also accepts digits of other scripts, which snprintf would not understand; the
        // bound keeps to ASCII.
        while (i < format.size() && format[i].isDigit() && format[i].unicode() < 128)
            conversion.width += format[i++];
        if (i < format.size() && format[i] == u'.') {
            conversion.precision += format[i++];
            while (i < format.size() && format[i].isDigit() && format[i].unicode() < 128)
                conversion.precision += format[i++];
        }
        while (i < format.size() && isLengthModifier(format[i]))
            ++i;
        // The character that did not fit is not consumed: "%5y" copies "%5" here and "y" with the
        // following literal text. A lone "%" at the end is also copied here.
        if (i >= format.size() || !isConversionType(format[i])) {
            result += format.mid(start, i - start);
            continue;
        }
        conversion.type = format[i++];
        // Widths beyond a sane size would only ask snprintf for megabytes of blanks.
        if (conversion.width.size() > 4 || conversion.precision.size() > 4) {
            // The precision's size includes its dot, so four width digits but only three precision
            // digits pass. The copied conversion uses up no argument.
            result += format.mid(start, i - start);
            continue;
        }
        if (next < arguments.size())
            result += convert(conversion, arguments[next++]);
    }
    return result;
}
