/*
 * Decodes image bytes and remembers the results in a mutex-guarded cache keyed by those bytes.
 * Failed decodings are not stored, so the same bad bytes are tried again on the next request.
 */
#include "TWDecodedImages.h"

#include <QBuffer>
#include <QCache>
#include <QImageReader>

#include <mutex>

namespace {

struct Memo {
    std::mutex lock;
    QCache<QByteArray, QImage> images{TWDecodedImages::kMemoBytes};
};

Memo& memo()
{
    static Memo shared;
    return shared;
}

QImage decoded(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header tells the size before any pixel is allocated.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > TWDecodedImages::kMaximumPixels)
        return QImage();
    return reader.read();
}

}

QImage TWDecodedImages::imageFromData(const QByteArray& bytes)
{
    Memo& shared = memo();
    {
        std::lock_guard locker(shared.lock);
        if (const QImage* image = shared.images.object(bytes))
            return *image;
    }
    // Decoding runs without the lock, so a slow image does not hold up other threads; two of them
    // may decode equal bytes, and the later insert replaces the earlier.
    QImage image = decoded(bytes);
    if (image.isNull())
        return image;
    std::lock_guard locker(shared.lock);
    // The key is the file's bytes, so they count too.
    shared.images.insert(bytes, new QImage(image), image.sizeInBytes() + bytes.size());
    return image;
}
