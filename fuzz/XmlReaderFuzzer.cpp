// Feeds arbitrary bytes to the XML reader. A tree that comes back is written with toXML and read again: the
// second tree must have the same elements and attributes, and values that differ at most in white space (the
// reader trims each run of text the parser hands over, and writing moves where runs end). Written and read once
// more, the second tree must come back exactly.
// Run through scripts/fuzz (seeds in fuzz/corpus/XmlReaderFuzzer), or by hand:
//   cmake --preset fuzz && cmake --build build/fuzz --target XmlReaderFuzzer
//   build/fuzz/bin/XmlReaderFuzzer CORPUS_DIR -max_total_time=60

#include "DXLCLLogFile.h"
#include "MQXMLReader.h"

#include <QByteArray>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Element = MQXMLElement::Element;

QString withoutWhiteSpace(const std::optional<QString>& text)
{
    QString kept;
    if (text) {
        for (QChar character : *text) {
            if (!character.isSpace())
                kept += character;
        }
    }
    return kept;
}

bool sameAttributes(const MQXMLElement& left, const MQXMLElement& right)
{
    const MQXMLElement::Elements none;
    const MQXMLElement::Elements& leftParams = left.params() ? *left.params() : none;
    const MQXMLElement::Elements& rightParams = right.params() ? *right.params() : none;
    if (leftParams.size() != rightParams.size())
        return false;
    for (std::size_t index = 0; index < leftParams.size(); ++index) {
        if (leftParams[index]->tag() != rightParams[index]->tag() ||
            leftParams[index]->value() != rightParams[index]->value())
            return false;
    }
    return true;
}

// Walks both trees side by side; values are compared exactly or without their white space.
bool sameTree(const Element& left, const Element& right, bool exactValues)
{
    std::vector<std::pair<const MQXMLElement*, const MQXMLElement*>> pending{{left.get(), right.get()}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->tag() != b->tag() || !sameAttributes(*a, *b))
            return false;
        if (exactValues ? a->value() != b->value() : withoutWhiteSpace(a->value()) != withoutWhiteSpace(b->value()))
            return false;
        const std::size_t count = a->children() ? a->children()->size() : 0;
        if (count != (b->children() ? b->children()->size() : 0))
            return false;
        for (std::size_t index = 0; index < count; ++index)
            pending.emplace_back((*a->children())[index].get(), (*b->children())[index].get());
    }
    return true;
}

Element writtenAndRead(const Element& element)
{
    return MQXMLReader::elementForData(element->toXML(std::nullopt).toUtf8());
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused documents are logged; keep that log small and out of the home folder.
    DXLCLLogFile::setPath(QDir::tempPath() + QStringLiteral("/XmlReaderFuzzer.log"));
    DXLCLLogFile::setMaxSize(1 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Element read = MQXMLReader::elementForData(bytes);
    if (!read)
        return 0;
    const Element again = writtenAndRead(read);
    if (!again || !sameTree(read, again, false))
        std::abort();
    const Element third = writtenAndRead(again);
    if (!third || !sameTree(again, third, true))
        std::abort();
    return 0;
}
