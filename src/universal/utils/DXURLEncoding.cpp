/*
 * Builds form text from a map, escaping keys and values before the separators are added, so that
 * only the separators stay bare.
 */
#include "DXURLEncoding.h"

#include "Formatter.h"

#include <QUrl>

QString DXURLEncodedDictionary(const QVariantMap& dictionary)
{
    QString form;
    // QVariantMap iterates in key order, so b = "x y" and a = "1&2" give "a=1%262&b=x%20y"
    // whatever the order of insertion.
    for (auto pair = dictionary.cbegin(); pair != dictionary.cend(); ++pair) {
        if (!form.isEmpty())
            form += u'&';
        form += DXURLEscapedString(pair.key()) + u'=' + DXURLEscapedString(pair.value().toString());
    }
    return form;
}

QString DXURLWithParameters(const QString& url, const QVariantMap& parameters)
{
    return Formatter::format("%@?%@", url, DXURLEncodedDictionary(parameters));
}

QString DXURLEscapedString(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()")));
}
