#pragma once

#include <QByteArray>
#include <QImage>

// Decodes icon files for the scan. Equal bytes give one shared image: the
// same application installed in many devices has the same icon files, and a
// decoded icon is a hundred times larger than its file. A bounded memo of
// recent decodings serves this; it maps file contents to what they decode to,
// so it can never answer for a file that changed (the file is read anew by
// every refresh). Any thread may decode. What the image library finds wrong
// with a file is one WARN naming the file, never output of its own.
class TWDecodedImages {
public:
    // Images with more pixels than this are not decoded.
    static constexpr qint64 kMaximumPixels = 2048 * 2048;
    // The bytes the memo keeps at most, files and decoded images together.
    static constexpr qint64 kMemoBytes = 32 * 1024 * 1024;

    // The image the bytes encode; null when they are no image, a damaged one or one with too many pixels.
    // The source names the bytes in the log.
    static QImage imageFromData(const QByteArray& bytes, const QString& source);
};
