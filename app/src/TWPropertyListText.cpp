/*
 * Turns property-list values into text for display, for copying and for naming, choosing by the
 * exact type the QVariant holds. Summaries shorten strings and data while copies keep them whole,
 * and numbers and booleans read the same in both. Paths grow one step at a time from the parent's
 * path, with a key quoted wherever a bare one could be misread.
 */
#include "TWPropertyListText.h"

#include "ByteCount.h"
#include "PropertyListWriter.h"

#include <QDateTime>

#include <algorithm>

namespace {

QString readableDate(const QDateTime& date)
{
    if (!date.isValid())
        return TWPropertyListText::tr("(a date outside the range that can be shown)");
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'"));
}

// A key that reads as a name: a letter, "_" or "$", then those, digits and "-".
bool isPlainName(const QString& key)
{
    // Works on single UTF-16 units and accepts ASCII letters alone, so a key with an accented
    // letter is quoted.
    const auto plain = [](QChar character, bool first) {
        const char16_t unit = character.unicode();
        const bool letter = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_' || unit == u'$';
        return letter || (!first && ((unit >= u'0' && unit <= u'9') || unit == u'-'));
    };
    if (key.isEmpty() || !plain(key.front(), true))
        return false;
    return std::all_of(key.begin() + 1, key.end(), [&plain](QChar character) { return plain(character, false); });
}

QString quoted(const QString& key)
{
    // Backslashes are doubled before quotes are escaped; the other order would double the
    // backslashes added for the quotes. The key a"b becomes "a\"b".
    QString escaped = key;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

}

QString TWPropertyListText::childPath(const QString& parentPath, const QString& key)
{
    if (isPlainName(key))
        return parentPath + u'.' + key;
    // The key a.b under root gives root["a.b"], since root.a.b would name the entry b inside a. An
    // empty key gives root[""].
    return parentPath + u'[' + quoted(key) + u']';
}

QString TWPropertyListText::childPath(const QString& parentPath, qsizetype index)
{
    return parentPath + u'[' + QString::number(index) + u']';
}

bool TWPropertyListText::isContainer(const QVariant& value)
{
    // The search casts a value that passes this test to a list when it is no map, so a further
    // container type here would need its own branch there.
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList;
}

qsizetype TWPropertyListText::childCount(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return static_cast<const QVariantMap*>(value.constData())->size();
    if (value.typeId() == QMetaType::QVariantList)
        return static_cast<const QVariantList*>(value.constData())->size();
    return 0;
}

QString TWPropertyListText::typeName(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        return tr("Dictionary");
    case QMetaType::QVariantList:
        return tr("Array");
    case QMetaType::QString:
        return tr("String");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return tr("Integer");
    case QMetaType::Double:
        return tr("Real");
    case QMetaType::Bool:
        return tr("Boolean");
    case QMetaType::QDateTime:
        return tr("Date");
    case QMetaType::QByteArray:
        return tr("Data");
    default:
        // A type not listed shows Qt's own name for it; an invalid value has no name and gives an
        // empty text.
        return QString::fromUtf8(value.typeName());
    }
}

QString TWPropertyListText::summary(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
        return childCount(value) == 1 ? tr("1 item") : tr("%1 items").arg(childCount(value));
    case QMetaType::QString: {
        const QString text = value.toString();
        const qsizetype lineEnd = text.indexOf(u'\n');
        QString line = lineEnd < 0 ? text : text.left(lineEnd);
        if (line.size() > kSummaryLength)
            line = line.left(kSummaryLength);
        // The mark stands for a cut line and for further lines alike: "a\nb" gives "a…". It comes
        // on top of the limit, so a line cut at 200 ends up with 201 characters.
        return line.size() < text.size() ? line + QStringLiteral("…") : line;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case QMetaType::QDateTime:
        return readableDate(value.toDateTime());
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        const QString preview = QString::fromLatin1(data.left(kHexPreviewBytes).toHex(' '));
        const QString size = ByteCount::format(uint64_t(data.size()));
        if (data.isEmpty())
            return size;
        // 16 bytes are shown in full; with 17, the first 16 are followed by the mark.
        return size + QStringLiteral(": ") + preview + (data.size() > kHexPreviewBytes ? QStringLiteral(" …") : QString());
    }
    default:
        return value.toString();
    }
}

QString TWPropertyListText::copyText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList: {
        const std::optional<QByteArray> xml = PropertyListWriter::data(value, PropertyListWriter::Format::Xml);
        // Beyond what the writer takes, the summary is what can be copied.
        return xml ? QString::fromUtf8(*xml) : summary(value);
    }
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // An invalid date copies as empty text, not as the message its summary shows.
        return date.isValid() ? date.toUTC().toString(Qt::ISODateWithMs) : QString();
    }
    case QMetaType::QByteArray:
        // Every byte is copied, without the size and the spaces of the summary.
        return QString::fromLatin1(value.toByteArray().toHex());
    default:
        // A number or boolean is not shortened by the summary, so a boolean copies as YES or NO.
        return summary(value);
    }
}
