#pragma once

#include "ui/imagekit/ImageCancelToken.h"
#include "ui/imagekit/ImageKitConfig.h"
#include "ui/imagekit/ImageRequest.h"

#include <QObject>

#include <functional>
#include <memory>

using ImageCallback = std::function<void(const ImageResult&)>;

/// Loads pictures from the web, resources and files at the size a caller asks for, with a memory
/// cache of finished pictures, a disk cache of processed ones and one pipeline for every caller of
/// the same picture at the same time. Decoding runs on a small pool of its own. Logs as "ImageKit".
class ImageManager : public QObject {
public:
    static ImageManager& instance();

    /// Only before the first load; later calls are refused with a warning.
    void configure(const ImageKitConfig& config);
    /// As in a new process: nothing pending, nothing in memory, the default configuration, and
    /// `configure` taken again. For tests that run several cases in one process.
    void resetForTests();

    /// GUI thread only. The callback runs at most once, always later through the GUI thread's
    /// event loop, never inside this call: exactly once unless the token is cancelled or
    /// `context` (when given) is destroyed first.
    static ImageCancelToken load(const ImageRequest& request, QObject* context,
                                 ImageCallback callback);

    /// What the finished pictures in memory take now, and may take at most.
    qint64 memoryCacheBytes() const;
    qint64 memoryLimitBytes() const;
    /// Decodes and disk writes running on the kit's threads now.
    int workInFlight() const;

    ~ImageManager() override;

    struct Impl;

private:
    ImageManager();

    std::unique_ptr<Impl> d;
};

/// `ImageManager::load` of `ImageRequest::fromSource(source)`.
ImageCancelToken loadImage(const QString& source, QObject* context, ImageCallback callback);
