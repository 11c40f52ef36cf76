// Feeds arbitrary bytes to the property-list reader. Whatever it reads is written back in both formats,
// and what was written must read back to the same value. Values are compared through their XML form:
// libplist's binary writer shares equal objects depending on where they lie in memory, so its bytes
// differ from run to run while the XML writer's do not.
//
// Run through scripts/fuzz (seeds in fuzz/corpus/PropertyListReaderFuzzer), or by hand:
//   cmake --preset fuzz && cmake --build build/fuzz --target PropertyListReaderFuzzer
//   build/fuzz/bin/PropertyListReaderFuzzer CORPUS_DIR -max_total_time=120
// CORPUS_DIR holds seed files: a few binary and XML property lists.

#include "PropertyListReader.h"
#include "PropertyListWriter.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkWrittenValueReadsBack(const QVariant& value, PropertyListWriter::Format format)
{
    // Some values read cannot be written (a date beyond libplist's range, a text holding U+0000).
    const std::optional<QByteArray> written = PropertyListWriter::data(value, format);
    if (!written)
        return;
    const std::optional<QVariant> reread = PropertyListReader::readData(*written);
    if (!reread)
        std::abort();
    if (PropertyListWriter::data(*reread, PropertyListWriter::Format::Xml)
        != PropertyListWriter::data(value, PropertyListWriter::Format::Xml))
        std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QVariant> value =
        PropertyListReader::readData(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (value) {
        checkWrittenValueReadsBack(*value, PropertyListWriter::Format::Binary);
        checkWrittenValueReadsBack(*value, PropertyListWriter::Format::Xml);
    }
    return 0;
}
