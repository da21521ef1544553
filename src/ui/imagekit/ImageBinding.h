#pragma once

#include "ui/imagekit/ImageCancelToken.h"
#include "ui/imagekit/ImageRequest.h"

#include <functional>

class QLabel;
class QObject;

struct ImageBindOptions {
    /// Shown at once when not null; otherwise the request's own placeholder is.
    QPixmap placeholder;
    /// Shown when the load fails, when not null.
    QPixmap errorPicture;
    /// Runs after every delivery that reached the label.
    std::function<void(const ImageResult&)> completion;
};

/// Loads a picture for `context`: exactly one call of `deliver` later on the GUI thread, unless the
/// token is cancelled or `context` is destroyed first.
using ImageLoader =
    std::function<ImageCancelToken(const ImageRequest& request, QObject* context,
                                   std::function<void(const ImageResult&)> deliver)>;

/// Replaces the loader, which is `ImageManager::load` until then. Without one, labels keep their
/// placeholders. GUI thread only.
void setImageLoader(ImageLoader loader);

/// Loads through the installed loader, for a widget that draws the picture itself. Without a
/// loader nothing is delivered and the token is empty.
ImageCancelToken loadImage(const ImageRequest& request, QObject* context,
                           std::function<void(const ImageResult&)> deliver);

/// Puts the picture into `label` when it arrives. A newer request for the same label supersedes
/// this one, so a late old result never overwrites a newer picture; an animated file plays.
/// An empty token for a null label.
ImageCancelToken bindImage(QLabel* label, const ImageRequest& request,
                           const ImageBindOptions& options = {});

/// Cancels what is pending for `target` and stops its animation.
void unbindImage(QObject* target);
