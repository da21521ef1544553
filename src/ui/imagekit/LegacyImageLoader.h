#pragma once

#include "ui/imagekit/ImageCancelToken.h"
#include "ui/imagekit/ImageRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPixmap>

#include <functional>

class QWidget;

namespace uiutils {

/// The older loader of the home cards, the games dialog, the play area, the mapped picture text
/// and the scene's image provider: local pictures through QPixmap, remote ones fetched once per
/// address, kept on disk and decoded on the global pool. GUI thread only. Logs as "ImageTrace".
class LegacyImageLoader : public QObject {
    Q_OBJECT
public:
    struct Result {
        QPixmap pixmap;
        QByteArray data;
        /// The download succeeded and decoded to a picture.
        bool ok = false;
    };

    /// Memory, then disk, then the network for remote sources. May call back before it returns;
    /// a remote source without cached copy and without context never calls back.
    static void loadPixmap(QWidget* context, const QString& source,
                           std::function<void(const QPixmap&)> callback);

    /// Downloads an http(s) address once, however many callers join while it runs; each living
    /// context's callback gets the same result. False, without a callback, when the parameters or
    /// the address are unusable.
    static bool loadWithResult(const QString& url, QObject* context,
                               std::function<void(const Result&)> callback);

    /// Whether a download of `url` by `loadWithResult` is under way.
    static bool isPending(const QString& url);

    /// The picture scaled to cover `logicalSize` at `dpr`, from the scaled copy on disk, the
    /// downloaded bytes or the network. Calls back once, with a null pixmap on any failure, unless
    /// `context` dies first.
    static void loadBackgroundPixmap(QWidget* context, const QString& source,
                                     const QSize& logicalSize, double dpr,
                                     std::function<void(const QPixmap&)> callback);

    /// Local files and resources, kept for the life of the process.
    static QPixmap loadLocalCached(const QString& path);

    static bool isRemote(const QString& source);
};

}

/// The image kit for callers that want a pixmap: null on any failure, with the kit's result.
ImageCancelToken loadPixmap(const ImageRequest& request, QObject* context,
                            std::function<void(const QPixmap&, const ImageResult&)> callback);
