#pragma once

#include <QString>
#include <QVariantMap>

// URL-encoded forms: "key=value" pairs joined by "&", in the dictionary's
// order, keys and values escaped.
QString DXURLEncodedDictionary(const QVariantMap& dictionary);
// The URL text followed by "?" and the form text of the dictionary.
QString DXURLWithParameters(const QString& url, const QVariantMap& parameters);
// Percent-escapes, in UTF-8, every character but the letters, the digits and
// "-_.!~*'()". Blanks become %20, and the characters that delimit a URL or a
// form ("&", "=", "+", "?", "#", "/", "%" and the like) are escaped too, so an
// escaped text can never add or change a form field.
QString DXURLEscapedString(const QString& text);
