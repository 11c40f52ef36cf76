/*
 * Looks up a key and compares the stored type before converting, because QVariant would otherwise
 * turn a number into text and hide the mismatch.
 */
#include "TWPropertyListValue.h"

std::optional<QString> TWPropertyListValue::stringForKey(const QVariantMap& dictionary, const QString& key)
{
    const auto found = dictionary.constFind(key);
    if (found == dictionary.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

std::optional<QVariantMap> TWPropertyListValue::dictionaryForKey(const QVariantMap& dictionary, const QString& key)
{
    const auto found = dictionary.constFind(key);
    if (found == dictionary.constEnd() || found->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return found->toMap();
}

std::optional<QStringList> TWPropertyListValue::stringsForKey(const QVariantMap& dictionary, const QString& key)
{
    const auto found = dictionary.constFind(key);
    // An array without texts gives an empty list, while a missing key or another type gives
    // nullopt. For example, ["a", 7, "b"] gives "a" and "b".
    if (found == dictionary.constEnd() || found->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant& element : found->toList()) {
        if (element.typeId() == QMetaType::QString)
            strings.append(element.toString());
    }
    return strings;
}
