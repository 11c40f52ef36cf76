/*
 * Strings are written unescaped between quotes and lists reuse that form for each element, while
 * byte arrays and variants go through QDebug.
 */
#include "QtPrinters.h"

#include <QDebug>

namespace {

// QDebug's own rendering: quoted, with unprintable bytes escaped.
template <typename T>
std::string debugText(const T& value)
{
    QString text;
    // The temporary QDebug ends with this statement, so the text is complete before it is
    // converted; nospace() keeps a trailing space out of it.
    QDebug(&text).nospace() << value;
    return text.toStdString();
}

}

void PrintTo(const QString& value, std::ostream* stream)
{
    *stream << '"' << value.toStdString() << '"';
}

void PrintTo(const QStringList& value, std::ostream* stream)
{
    *stream << '{';
    for (qsizetype index = 0; index < value.size(); ++index) {
        if (index > 0)
            *stream << ", ";
        PrintTo(value.at(index), stream);
    }
    *stream << '}';
}

void PrintTo(const QByteArray& value, std::ostream* stream)
{
    *stream << debugText(value);
}

void PrintTo(const QVariant& value, std::ostream* stream)
{
    *stream << debugText(value);
}
