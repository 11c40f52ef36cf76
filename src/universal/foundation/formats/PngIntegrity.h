#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The checks a PNG file must pass before the image library decodes it. That
// library reports a broken critical part by printing to the standard error,
// beyond our log; these checks find the same faults first, so a broken icon
// is one line in the log: the signature and the chunk layout, the CRC of
// each critical chunk, the header's fields, the palette an indexed image
// needs, compressed image data that inflates to every row of every pass
// with a valid filter byte each, and the closing IEND chunk.
class PngIntegrity {
public:
    // Why the data cannot be decoded, or nothing when it can (or is no PNG at
    // all, for other decoders to judge). Images with more pixels than the
    // maximum are refused before any data is inflated.
    static std::optional<QString> problemOf(QByteArrayView data, qint64 maximumPixels);
};
