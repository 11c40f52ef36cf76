#pragma once

#include <QByteArray>
#include <QList>

// Hand-made property lists for the reader and guard tests: binary ones built object by object, so that a
// test can set every byte a writer would never produce, and deeply nested documents in both formats.
namespace PropertyListTestData {

QByteArray bigEndian(quint64 value, int size);

// Objects of a binary property list; references are object numbers of referenceSize bytes.
QByteArray booleanObject(bool value);
QByteArray integerObject(qint64 value);
QByteArray asciiObject(const QByteArray& text);
QByteArray utf16Object(const QString& text);
QByteArray dataObject(const QByteArray& bytes);
QByteArray uidObject(quint64 value, int size);
QByteArray arrayObject(const QList<quint64>& references, int referenceSize = 1);
QByteArray dictionaryObject(const QList<quint64>& keys, const QList<quint64>& values, int referenceSize = 1);

// Joins the objects with the offset table and the trailer; offsets take as few bytes as they need.
QByteArray binaryPlist(const QList<QByteArray>& objects, int referenceSize = 1, quint64 topObject = 0);

// The trailer's fields, to corrupt one of them in a finished file.
enum class TrailerField { OffsetSize, ReferenceSize, ObjectCount, TopObject, OffsetTableStart };
QByteArray withTrailerField(QByteArray plist, TrailerField field, quint64 value);
// Overwrites the offset table entry of one object.
QByteArray withOffset(QByteArray plist, quint64 object, quint64 offset);

// Arrays nested `depth` deep (a top-level empty array is depth 1).
QByteArray nestedXmlArrays(int depth);
QByteArray nestedBinaryArrays(int depth);
// `levels` arrays, each holding the next one twice, over a final empty array: 2^levels nodes when expanded.
QByteArray doublingBinaryArrays(int levels);

}
