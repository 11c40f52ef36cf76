#pragma once

#include <QByteArray>
#include <QVariant>

#include <plist/plist.h>

#include <optional>

// Owns one libplist tree and maps it to and from Qt values (the mapping is PropertyListReader's).
// Both mappings stop at PropertyListReader::kMaximumDepth, so neither they nor plist_free on what they
// build recurse deeper than that.
class PropertyListNode {
public:
    PropertyListNode() = default;
    explicit PropertyListNode(plist_t node);
    ~PropertyListNode();
    PropertyListNode(PropertyListNode&& other) noexcept;
    PropertyListNode& operator=(PropertyListNode&& other) noexcept;
    PropertyListNode(const PropertyListNode&) = delete;
    PropertyListNode& operator=(const PropertyListNode&) = delete;

    // Parse the bytes as they are: callers run the matching guard first.
    static PropertyListNode fromXml(const QByteArray& data);
    static PropertyListNode fromBinary(const QByteArray& data);
    // A null node when the value holds something a property list cannot carry, is nested deeper than
    // PropertyListReader::kMaximumDepth or has more than PropertyListWriter::kMaximumNodeCount values.
    static PropertyListNode fromVariant(const QVariant& value);

    bool isNull() const;
    plist_t get() const;
    plist_t release();

    std::optional<QVariant> toVariant() const;
    std::optional<QByteArray> toXml() const;
    std::optional<QByteArray> toBinary() const;

private:
    plist_t m_node = nullptr;
};
