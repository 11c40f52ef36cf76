// Feeds arbitrary bytes to the Mach-O reader, asking for the entitlements section. A section it finds
// must be bytes of the input itself; a file it cannot read must answer without a section.
//
// Build and run as PropertyListReaderFuzzer.cpp describes, with the target MachOReaderFuzzer.
// CORPUS_DIR holds seed files: small thin and universal executables, 32- and 64-bit, both byte orders.

#include "MachOReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const MachOReader::Section section =
        MachOReader::sectionInData(file, QByteArrayLiteral("__TEXT"), QByteArrayLiteral("__entitlements"));
    if (section.status != MachOReader::Status::Found && !section.bytes.isEmpty())
        std::abort();
    if (section.status == MachOReader::Status::Found && !section.bytes.isEmpty() && !file.contains(section.bytes))
        std::abort();
    return 0;
}
