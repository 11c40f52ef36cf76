// Feeds arbitrary bytes to the RTF reader of the help texts: it must answer
// paragraphs or nothing, never crash, hang or recurse without bound.
// Run through scripts/fuzz (seeds in fuzz/corpus/RtfReaderFuzzer), or by hand:
//   build/fuzz/bin/RtfReaderFuzzer CORPUS_DIR -max_total_time=120
// CORPUS_DIR may start with the help texts in app/resources.

#include "RtfReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RtfReader::paragraphsFromData(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
