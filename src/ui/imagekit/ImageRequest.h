#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QUrl>

/// What the image kit answers with.
enum class ImageError {
    None = 0,
    /// Asked off the GUI thread, or for a source that is no web address, resource or file.
    Refused = 1,
    DownloadFailed = 2,
    DecodeFailed = 3,
};

/// One picture to load.
struct ImageRequest {
    QUrl source;
    /// A positive size asks for a picture of that size; invalid for its own.
    QSize targetSize;
    double devicePixelRatio = 1.0;
    /// How the decode fits the target size.
    int aspectRatioMode = Qt::KeepAspectRatio;
    int transformMode = 1;
    /// Above 0 rounds the corners.
    double cornerRadius = 0.0;
    QPixmap placeholder;

    /// The trimmed text, with ":/" resources as "qrc:/" and plain paths as files.
    static ImageRequest fromSource(const QString& source);

    /// A web address, or one that leads to a local path.
    bool hasSource() const;
};

struct ImageResult {
    QImage image;
    ImageError error = ImageError::None;
    bool animated = false;
    /// Where the picture's file lies, for playing an animated one.
    QString localPath;

    bool succeeded() const { return error == ImageError::None && !image.isNull(); }
};
