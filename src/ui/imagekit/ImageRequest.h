#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QUrl>

/// What the image kit answers with. Pages may show the number.
enum class ImageError {
    None = 0,
    /// Asked off the GUI thread, or for a source that is no web address, resource or file.
    Refused = 1,
    DownloadFailed = 2,
    DecodeFailed = 3,
};

/// Where a result came from.
enum class ImageSource {
    None = 0,
    Memory = 1,
    DiskVariant = 2,
    /// A download that the downloader already held complete.
    DownloadedBefore = 3,
    Network = 4,
    Local = 5,
};

/// One picture to load.
struct ImageRequest {
    QUrl source;
    /// In logical pixels; invalid or empty for the picture's own size.
    QSize targetSize{-1, -1};
    double devicePixelRatio = 1.0;
    /// A `Qt::AspectRatioMode`: 0 stretches, 1 fits inside the target, 2 covers it and crops.
    int aspectRatioMode = Qt::KeepAspectRatio;
    /// Above 0 rounds the corners, in logical pixels.
    double cornerRadius = 0.0;
    /// 0 low, 1 normal, 2 high; steers only the download.
    int priority = 1;
    /// Shown by the label binding until the result comes; the loader ignores it.
    QPixmap placeholder;

    /// The trimmed text, with ":/" resources as "qrc:/" and plain paths as files.
    static ImageRequest fromSource(const QString& source);
    /// The defaults around `url`; one without scheme becomes a resource or a file.
    static ImageRequest fromUrl(const QUrl& url);

    /// A web address, or one that leads to a local path.
    bool hasSource() const;
    bool isRemote() const;

    /// The target in device pixels, each side at least 1; (-1, -1) without a target.
    QSize physicalSize() const;

    /// Names the finished picture: 64 hexadecimal digits over the source, the physical size, the
    /// aspect mode and the physical radius. A local file's size and time are part of its source.
    QString cacheKey() const;
};

struct ImageResult {
    /// Carries the request's device pixel ratio; null on failure.
    QImage image;
    ImageError error = ImageError::None;
    /// The file's format can animate.
    bool animated = false;
    /// The file that was decoded; empty for a disk variant and for failures before decoding.
    QString localPath;
    ImageSource source = ImageSource::None;
    /// As stored in the file; (-1, -1) when the file's size was not read.
    QSize naturalSize{-1, -1};

    bool succeeded() const { return error == ImageError::None && !image.isNull(); }
};

/// What a source is keyed by: remote addresses normalised, resources by path, files also by their
/// size and modification time.
QString canonicalSource(const QUrl& source);
