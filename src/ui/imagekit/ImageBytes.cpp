/*
 * Tells web addresses from other strings and decodes image bytes held in memory, first with a
 * reader that scales as it reads, then with a plain decode.
 */
#include "ui/imagekit/ImageBytes.h"

#include <QBuffer>
#include <QImageReader>

namespace lumiaro {

namespace {

bool isUsable(const QSize& size)
{
    return size.isValid() && !size.isEmpty();
}

}

bool isHttpUrl(const QString& s)
{
    return s.startsWith(u"http://", Qt::CaseInsensitive)
           || s.startsWith(u"https://", Qt::CaseInsensitive);
}

QImage decodeImageScaled(QByteArray bytes, QSize target)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isUsable(size) && isUsable(target)) {
        // Covers the target and may enlarge: for 100x100, a 400x200 picture becomes 200x100 and a
        // 50x50 one 100x100.
        const QSize wanted = size.scaled(target, Qt::KeepAspectRatioByExpanding);
        if (wanted.isValid() && wanted != size)
            reader.setScaledSize(wanted);
    }
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    // Second try when the reader yields nothing; this one decodes at full size, so scaling follows
    // separately.
    image = QImage::fromData(bytes);
    if (isUsable(target) && !image.isNull()) {
        const QSize wanted = image.size().scaled(target, Qt::KeepAspectRatioByExpanding);
        if (wanted != image.size())
            image = image.scaled(wanted, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    return image;
}

}
