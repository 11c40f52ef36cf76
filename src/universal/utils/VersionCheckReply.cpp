/*
 * A server's JSON text is parsed into an object whose three fields are converted by their JSON
 * type, so a missing or wrongly typed field gives 0 or an absent text instead of a failure.
 * fromText turns away whatever holds no object and hands the rest to the private constructor.
 * downloadPageURL uses no reply and works from its arguments alone.
 */
#include "VersionCheckReply.h"

#include "DXLCLLogFile.h"
#include "DXURLEncoding.h"
#include "Formatter.h"
#include "ServerText.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// A reply field read as an integer, a number or a numeric text alike; 0 for anything else.
long long integerValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double number = std::trunc(value.toDouble());
        // Casting a double outside the range of long long is undefined, so values from 9.2e18 on,
        // just below 2^63, are clamped before the cast.
        if (number >= 9.2e18)
            return LLONG_MAX;
        if (number <= -9.2e18)
            return LLONG_MIN;
        return static_cast<long long>(number);
    }
    case QJsonValue::String:
        return ServerText::leadingInteger(value.toString());
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return 0;
    }
}

std::optional<QString> textValue(const QJsonValue& value, qsizetype maximumLength)
{
    // Replacing comes before cutting: a replaced surrogate pair shrinks from two units to one,
    // which leaves more room under the limit.
    if (value.isString())
        return ServerText::shortened(ServerText::withoutNoncharacters(value.toString()), maximumLength);
    if (value.isDouble())
        return ServerText::shortened(value.toVariant().toString(), maximumLength);
    return std::nullopt;
}

}

VersionCheckReply::VersionCheckReply(const QJsonObject& reply)
    : m_compared(integerValue(reply.value(QStringLiteral("compared"))))
    , m_message(textValue(reply.value(QStringLiteral("message")), ServerText::kMaximumMessageLength))
    , m_newVersion(textValue(reply.value(QStringLiteral("new_version")), ServerText::kMaximumVersionLength))
{
}

std::optional<VersionCheckReply> VersionCheckReply::fromText(const std::optional<QString>& text)
{
    if (!text) {
        DXLogError("Failed to get json %@", "the reply has no text");
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    // A parse error gives a null document; a valid array such as [1] passes here and is turned
    // away by the next test.
    if (document.isNull()) {
        DXLogError("Failed to get json %@", Formatter::format("%@ at offset %d", error.errorString(), error.offset));
        return std::nullopt;
    }
    if (!document.isObject())
        return std::nullopt;
    return VersionCheckReply(document.object());
}

QUrl VersionCheckReply::downloadPageURL(const QString& page, const QString& version, const QString& newVersion)
{
    return QUrl(Formatter::format("%@?version=%@&latest=%@", page,
                                  DXURLEscapedString(ServerText::withoutNoncharacters(version)),
                                  DXURLEscapedString(ServerText::withoutNoncharacters(newVersion))));
}
