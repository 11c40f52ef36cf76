/*
 * Converts libplist trees to Qt values and back, and gives one tree a single owner that frees it.
 * Reading starts in toVariant and recurses through variantFromNode and the list and map helpers;
 * writing starts in fromVariant and recurses through nodeFromVariant and containerNode, which
 * share one node budget for the whole value. A failure below makes the whole conversion fail, so
 * callers get no partial result. Both directions count depth from 0 at the root against the same
 * limit.
 */
#include "PropertyListNode.h"

#include "PropertyListReader.h"
#include "PropertyListWriter.h"

#include <QDateTime>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kReferenceDateMSecsSinceEpoch = 978'307'200'000;

// The dictionary iterator hands out each key as a malloc'd copy that the caller owns, so it must
// go back through free, not delete.
struct MallocFree {
    void operator()(char* text) const { std::free(text); }
};
using MallocText = std::unique_ptr<char, MallocFree>;

// ---- libplist → Qt

std::optional<QVariant> variantFromNode(plist_t node, int depth);

// The depth passed in already counts this array, so the items get it unchanged. One item that
// cannot be converted discards the whole list.
std::optional<QVariant> listFromArray(plist_t array, int depth)
{
    QVariantList list;
    list.reserve(qsizetype(plist_array_get_size(array)));
    // The iterator, not plist_array_get_item: arrays parsed from binary have no index, and walking the
    // children for every item would make reading quadratic.
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(array, &iterator);
    // The iterator is a heap block the caller must free; the owner also covers the early return
    // inside the loop.
    const std::unique_ptr<void, decltype(&std::free)> iteratorOwner(iterator, &std::free);
    while (true) {
        plist_t item = nullptr;
        plist_array_next_item(array, iterator, &item);
        // The iterator reports the end only by leaving the item null.
        if (!item)
            break;
        std::optional<QVariant> value = variantFromNode(item, depth);
        if (!value)
            return std::nullopt;
        list.append(std::move(*value));
    }
    return QVariant(list);
}

// Works like listFromArray, but entries come out sorted by key, because QVariantMap does not keep
// the order of the tree.
std::optional<QVariant> mapFromDictionary(plist_t dictionary, int depth)
{
    QVariantMap map;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(dictionary, &iterator);
    const std::unique_ptr<void, decltype(&std::free)> iteratorOwner(iterator, &std::free);
    while (true) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(dictionary, iterator, &rawKey, &item);
        // Takes the key before the end test, so that each way out of the loop body frees it.
        const MallocText key(rawKey);
        if (!item)
            break;
        if (!key)
            return std::nullopt;
        std::optional<QVariant> value = variantFromNode(item, depth);
        if (!value)
            return std::nullopt;
        // If a key turns up twice, the later value replaces the earlier one.
        map.insert(QString::fromUtf8(key.get()), std::move(*value));
    }
    return QVariant(map);
}

QVariant integerFromNode(plist_t node)
{
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    if (value <= uint64_t(std::numeric_limits<qint64>::max()))
        return qlonglong(value);
    // libplist keeps the bits in one 64-bit field: above INT64_MAX they are a negative number, unless the
    // node came from the 16-byte unsigned form, which compares unequal to a plain node with the same bits.
    const PropertyListNode plain(plist_new_uint(value));
    // Bits of all ones show the two cases: from a plain node they equal the probe and become -1,
    // from the 16-byte form they differ and stay 18446744073709551615.
    if (plist_compare_node_value(node, plain.get()))
        return qlonglong(value);
    return qulonglong(value);
}

QVariant dateFromNode(plist_t node)
{
    int32_t seconds = 0;
    int32_t microseconds = 0;
    plist_get_date_val(node, &seconds, &microseconds);
    // libplist hands the seconds out as int32_t; a date beyond that range (or not a number) arrives as INT32_MIN.
    if (seconds == std::numeric_limits<int32_t>::min())
        return QDateTime();
    // The microseconds come without a sign. Before 2001 the seconds are negative, except within the last
    // second before it, where only a comparison with the negative candidate tells.
    bool negative = seconds < 0;
    // With 0 seconds and 250000 microseconds the date may lie on either side of the reference. The
    // candidate stands for -0.25 s; if the node equals it, the offset becomes -250 ms.
    if (seconds == 0 && microseconds != 0) {
        const PropertyListNode candidate(plist_new_date(0, -microseconds));
        negative = plist_compare_node_value(node, candidate.get());
    }
    // QDateTime holds milliseconds, so the fraction is rounded: 999600 microseconds become 1000 ms
    // and carry into the next second through the sum. The fraction takes the sign of the date: -1
    // s with 500000 microseconds gives -1500 ms, that is 2000-12-31 23:59:58.500.
    const qint64 fraction = qRound64(microseconds / 1000.0);
    const qint64 milliseconds = qint64(seconds) * 1000 + (negative ? -fraction : fraction);
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMSecsSinceEpoch + milliseconds, Qt::UTC);
}

// The pointer is borrowed from the node and must not be freed; QString makes its own copy. A null
// pointer gives an empty text, whatever the length says.
QVariant textFromNode(plist_t node)
{
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    return QString::fromUtf8(text, text ? qsizetype(length) : 0);
}

// Copies the borrowed bytes, so the result outlives the tree.
QVariant dataFromNode(plist_t node)
{
    uint64_t length = 0;
    const char* bytes = plist_get_data_ptr(node, &length);
    return QByteArray(bytes, bytes ? qsizetype(length) : 0);
}

// The depth is the number of containers around this node. With a limit of 512, an array at depth
// 511 is still converted and its items get depth 512, where scalars pass but another container is
// refused.
std::optional<QVariant> variantFromNode(plist_t node, int depth)
{
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY:
        if (depth >= PropertyListReader::kMaximumDepth)
            return std::nullopt;
        return listFromArray(node, depth + 1);
    case PLIST_DICT:
        if (depth >= PropertyListReader::kMaximumDepth)
            return std::nullopt;
        return mapFromDictionary(node, depth + 1);
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT:
        return integerFromNode(node);
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING:
    case PLIST_KEY:
        return textFromNode(node);
    case PLIST_DATA:
        return dataFromNode(node);
    case PLIST_DATE:
        return dateFromNode(node);
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant(qulonglong(value));
    }
    case PLIST_NONE:
        break;
    }
    return std::nullopt;
}

// ---- Qt → libplist

// Counts the nodes made so far, so that a value sharing one list many times over cannot expand without end.
struct NodeBudget {
    qint64 remaining = PropertyListWriter::kMaximumNodeCount;

    // Counts first and tests afterwards: the call that brings the budget to 0 still succeeds, the
    // next one fails.
    bool take()
    {
        --remaining;
        return remaining >= 0;
    }
};

PropertyListNode nodeFromVariant(const QVariant& value, int depth, NodeBudget& budget);

std::optional<QByteArray> utf8WithoutNul(const QString& text)
{
    // libplist keeps texts as C strings; a U+0000 would cut them short.
    if (text.contains(QChar(u'\0')))
        return std::nullopt;
    return text.toUtf8();
}

PropertyListNode stringNode(const QString& text)
{
    const std::optional<QByteArray> utf8 = utf8WithoutNul(text);
    if (!utf8)
        return {};
    return PropertyListNode(plist_new_string(utf8->constData()));
}

PropertyListNode unsignedIntegerNode(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max()))
        return PropertyListNode(plist_new_uint(value));
    // plist_new_uint marks every value as signed 64-bit; only libplist's XML parser makes the 16-byte
    // unsigned form that keeps such a value positive in both formats.
    const QByteArray xml = QByteArrayLiteral("<plist><integer>") + QByteArray::number(value)
        + QByteArrayLiteral("</integer></plist>");
    // The XML consists of fixed tags and digits made here, so it goes to the parser without the
    // guard that bytes from outside need.
    return PropertyListNode::fromXml(xml);
}

PropertyListNode dateNode(const QDateTime& dateTime)
{
    // The reader returns an invalid QDateTime for a date libplist cannot carry, so a value holding
    // one cannot be written back.
    if (!dateTime.isValid())
        return {};
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch() - kReferenceDateMSecsSinceEpoch;
    qint64 seconds = milliseconds / 1000;
    qint64 remainder = milliseconds % 1000;
    // Division truncates toward zero, so dates before 2001 need a borrow to keep the fraction
    // positive: -1500 ms splits into -1 s and -500 ms, which becomes -2 s and +500 ms.
    if (remainder < 0) {
        --seconds;
        remainder += 1000;
    }
    // INT32_MIN is left out: the reader takes it for a date libplist could not carry.
    if (seconds <= std::numeric_limits<int32_t>::min() || seconds > std::numeric_limits<int32_t>::max())
        return {};
    return PropertyListNode(plist_new_date(int32_t(seconds), int32_t(remainder * 1000)));
}

// The parent owns each child once it is appended, hence release. On an early return the local
// owner frees the array with the children it already holds.
PropertyListNode arrayNode(const QVariantList& list, int depth, NodeBudget& budget)
{
    PropertyListNode array(plist_new_array());
    for (const QVariant& item : list) {
        PropertyListNode child = nodeFromVariant(item, depth, budget);
        if (child.isNull())
            return {};
        plist_array_append_item(array.get(), child.release());
    }
    return array;
}

PropertyListNode dictionaryNode(const QVariantMap& map, int depth, NodeBudget& budget)
{
    PropertyListNode dictionary(plist_new_dict());
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const std::optional<QByteArray> key = utf8WithoutNul(entry.key());
        // The key is charged here and its value in nodeFromVariant, so a map of three scalars
        // costs 7: the map, three keys and three values.
        if (!key || !budget.take())
            return {};
        PropertyListNode child = nodeFromVariant(entry.value(), depth, budget);
        if (child.isNull())
            return {};
        plist_dict_set_item(dictionary.get(), key->constData(), child.release());
    }
    return dictionary;
}

// The order of a hash can change between runs; going through a map gives the same entries the same
// order in the output.
QVariantMap sortedMap(const QVariantHash& hash)
{
    QVariantMap map;
    for (auto entry = hash.cbegin(); entry != hash.cend(); ++entry)
        map.insert(entry.key(), entry.value());
    return map;
}

// Applies the depth rule of variantFromNode before it copies the container, so a tree built here
// is not too deep for toVariant. A QStringList becomes a list of variants first and then shares
// arrayNode.
PropertyListNode containerNode(const QVariant& value, int depth, NodeBudget& budget)
{
    if (depth >= PropertyListReader::kMaximumDepth)
        return {};
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return arrayNode(value.toList(), depth + 1, budget);
    case QMetaType::QVariantMap:
        return dictionaryNode(value.toMap(), depth + 1, budget);
    case QMetaType::QVariantHash:
        return dictionaryNode(sortedMap(value.toHash()), depth + 1, budget);
    default:
        return {};
    }
}

// Charges the budget before looking at the type, so containers and scalars cost one each. Types
// are matched by id, without QVariant's conversions: an empty QVariant or a type not listed gives
// a null node, which fails the whole value.
PropertyListNode nodeFromVariant(const QVariant& value, int depth, NodeBudget& budget)
{
    if (!budget.take())
        return {};
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return containerNode(value, depth, budget);
    case QMetaType::QString:
        return stringNode(value.toString());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PropertyListNode(plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    }
    case QMetaType::QDateTime:
        return dateNode(value.toDateTime());
    case QMetaType::Bool:
        return PropertyListNode(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // The cast keeps the bits of a negative number: -1 is stored as all ones, and
        // integerFromNode turns it back into -1.
        return PropertyListNode(plist_new_uint(uint64_t(value.toLongLong())));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return unsignedIntegerNode(value.toULongLong());
    case QMetaType::Double:
    // A float is widened, so it reads back as a double.
    case QMetaType::Float:
        return PropertyListNode(plist_new_real(value.toDouble()));
    default:
        return {};
    }
}

}

// Takes over the tree. The node must be a root without another owner, because the destructor frees
// it with everything below it.
PropertyListNode::PropertyListNode(plist_t node)
    : m_node(node)
{
}

PropertyListNode::~PropertyListNode()
{
    if (m_node)
        plist_free(m_node);
}

PropertyListNode::PropertyListNode(PropertyListNode&& other) noexcept
    : m_node(other.release())
{
}

PropertyListNode& PropertyListNode::operator=(PropertyListNode&& other) noexcept
{
    // Without this test a self-move would free the tree and then keep the dangling pointer.
    if (this != &other) {
        if (m_node)
            plist_free(m_node);
        m_node = other.release();
    }
    return *this;
}

// The size is narrowed to 32 bits, so callers must keep the data below 4 GiB; PropertyListReader's
// size limit does. When parsing yields no tree, the result is a null node.
PropertyListNode PropertyListNode::fromXml(const QByteArray& data)
{
    plist_t node = nullptr;
    if (!data.isEmpty())
        plist_from_xml(data.constData(), uint32_t(data.size()), &node);
    return PropertyListNode(node);
}

PropertyListNode PropertyListNode::fromBinary(const QByteArray& data)
{
    plist_t node = nullptr;
    if (!data.isEmpty())
        plist_from_bin(data.constData(), uint32_t(data.size()), &node);
    return PropertyListNode(node);
}

PropertyListNode PropertyListNode::fromVariant(const QVariant& value)
{
    NodeBudget budget;
    return nodeFromVariant(value, 0, budget);
}

bool PropertyListNode::isNull() const
{
    return m_node == nullptr;
}

plist_t PropertyListNode::get() const
{
    return m_node;
}

// Gives up ownership without freeing: the caller must free the tree or attach it to a parent.
plist_t PropertyListNode::release()
{
    plist_t node = m_node;
    m_node = nullptr;
    return node;
}

std::optional<QVariant> PropertyListNode::toVariant() const
{
    if (!m_node)
        return std::nullopt;
    return variantFromNode(m_node, 0);
}

std::optional<QByteArray> PropertyListNode::toXml() const
{
    if (!m_node)
        return std::nullopt;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(m_node, &xml, &length);
    if (!xml)
        return std::nullopt;
    // Copies the text because the buffer is libplist's own and has to go back through its matching
    // free function.
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

std::optional<QByteArray> PropertyListNode::toBinary() const
{
    if (!m_node)
        return std::nullopt;
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(m_node, &binary, &length);
    if (!binary)
        return std::nullopt;
    QByteArray bytes(binary, qsizetype(length));
    plist_to_bin_free(binary);
    return bytes;
}
