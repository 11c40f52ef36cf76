#include "TWDecodedImages.h"

#include "DXLCLLogFile.h"
#include "PngIntegrity.h"
#include "TWMessageCapture.h"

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

struct Decoded {
    QImage image;
    // What was wrong with the data, empty when nothing was.
    QString problems;
};

Decoded decoded(QByteArray bytes)
{
    // The image library prints what it finds broken in a PNG to the standard error: those data never reach it.
    if (const std::optional<QString> problem = PngIntegrity::problemOf(bytes, TWDecodedImages::kMaximumPixels))
        return {QImage(), *problem};
    const TWMessageCapture capture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header tells the size before any pixel is allocated.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > TWDecodedImages::kMaximumPixels)
        return {QImage(), capture.messages().join(QStringLiteral("; "))};
    QImage image = reader.read();
    return {std::move(image), capture.messages().join(QStringLiteral("; "))};
}

}

QImage TWDecodedImages::imageFromData(const QByteArray& bytes, const QString& source)
{
    Memo& shared = memo();
    {
        std::lock_guard locker(shared.lock);
        if (const QImage* image = shared.images.object(bytes))
            return *image;
    }
    Decoded result = decoded(bytes);
    if (!result.problems.isEmpty())
        DXLogWarn("Image %@ is damaged: %@", source, result.problems);
    QImage image = std::move(result.image);
    if (image.isNull())
        return image;
    std::lock_guard locker(shared.lock);
    // The key is the file's bytes, so they count too.
    shared.images.insert(bytes, new QImage(image), image.sizeInBytes() + bytes.size());
    return image;
}
