#pragma once

#include "ui/imagekit/ImageRequest.h"

#include <QByteArray>

/// Turns a local file into the picture that a request asks for.
class ImageDecoder {
public:
    struct Output {
        QImage image;
        QSize naturalSize{-1, -1};
        /// The reader's format in lower case, such as "png" or "jpeg".
        QByteArray sourceFormat;
        /// Empty on success.
        QString error;
        bool animated = false;
    };

    /// Decodes at the request's physical size, never enlarging, refusing more than `maxPixels`
    /// (0 or less for no limit) before decoding a pixel; crops in cover mode, rounds the corners
    /// and normalises the pixel format.
    static Output decode(const QString& path, const ImageRequest& request, qint64 maxPixels);

    /// The size a picture of `natural` pixels is decoded at for `target` (invalid for its own).
    static QSize decodeSize(QSize natural, QSize target, int aspectMode);

    /// Clips to a rounded rectangle of `radius` device pixels, at most half the shorter side.
    static QImage applyCornerRadius(const QImage& image, double radius);

    /// Opaque pictures as 32-bit RGB, translucent ones as premultiplied ARGB.
    static QImage normalizeFormat(const QImage& image);
};
