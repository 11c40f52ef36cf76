/*
 * Holds values of different types as one tagged argument and converts them when they are read.
 * Construction sets the kind and the field that belongs to it; the reading methods switch on the
 * kind, so asking for another type converts the value instead of failing. A null text, an invalid
 * date or an empty variant keeps the kind Null, which reads as 0 or "(null)".
 */
#include "FormatArgument.h"

#include <QLocale>
#include <QTimeZone>

FormatArgument::FormatArgument(const char* text)
{
    // Without the test a null pointer would become an empty Text and print nothing instead of
    // "(null)".
    if (text) {
        m_kind = Kind::Text;
        m_text = QString::fromUtf8(text);
    }
}

FormatArgument::FormatArgument(const QDateTime& date)
{
    if (date.isValid()) {
        m_kind = Kind::Text;
        m_text = dateDescription(date);
    }
}

FormatArgument::FormatArgument(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        break;
    // Kept as a number, so "%@" prints 1 where the variant's own text would be "true".
    case QMetaType::Bool:
        m_kind = Kind::Signed;
        m_signed = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        m_kind = Kind::Signed;
        m_signed = value.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        m_kind = Kind::Unsigned;
        m_unsigned = value.toULongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        m_kind = Kind::Real;
        m_real = value.toDouble();
        break;
    // Going through the date constructor makes an invalid date Null here too.
    case QMetaType::QDateTime:
        *this = FormatArgument(value.toDateTime());
        break;
    default:
        m_kind = Kind::Text;
        m_text = value.toString();
        break;
    }
}

FormatArgument FormatArgument::nullArgument()
{
    return FormatArgument();
}

long long FormatArgument::signedValue() const
{
    switch (m_kind) {
    case Kind::Signed: return m_signed;
    case Kind::Unsigned: return static_cast<long long>(m_unsigned);
    case Kind::Real: return static_cast<long long>(m_real);
    // Text that is not wholly a number reads as 0: "12" gives 12, "12 km" gives 0.
    case Kind::Text: return m_text.toLongLong();
    case Kind::Null: return 0;
    }
    return 0;
}

unsigned long long FormatArgument::unsignedValue() const
{
    switch (m_kind) {
    // Negative values wrap modulo 2^64, so -1 prints as ffffffffffffffff with "%x", even when it
    // came from an int.
    case Kind::Signed: return static_cast<unsigned long long>(m_signed);
    case Kind::Unsigned: return m_unsigned;
    case Kind::Real: return m_real < 0 ? 0 : static_cast<unsigned long long>(m_real);
    case Kind::Text: return m_text.toULongLong();
    case Kind::Null: return 0;
    }
    return 0;
}

double FormatArgument::realValue() const
{
    switch (m_kind) {
    case Kind::Signed: return static_cast<double>(m_signed);
    case Kind::Unsigned: return static_cast<double>(m_unsigned);
    case Kind::Real: return m_real;
    case Kind::Text: return m_text.toDouble();
    case Kind::Null: return 0;
    }
    return 0;
}

QString FormatArgument::objectText() const
{
    switch (m_kind) {
    case Kind::Signed: return QString::number(m_signed);
    case Kind::Unsigned: return QString::number(m_unsigned);
    case Kind::Real: return QString::number(m_real, 'g', QLocale::FloatingPointShortest);
    case Kind::Text: return m_text;
    case Kind::Null: return QStringLiteral("(null)");
    }
    return {};
}

QString FormatArgument::dateDescription(const QDateTime& date)
{
    // The offset is fixed text, so the instant must be in UTC first: 11:41:07 at two hours east
    // prints 09:41:07 +0000.
    return date.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}
