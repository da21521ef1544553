#pragma once

#include "pet/wallpaper/WallpaperSkin.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace lumiaro::botskin {

/// Makes a skin's picture the desktop's wallpaper: one object for one request. The picture is
/// downloaded into the image cache, checked to be a picture, and handed to the desktop on a pool
/// thread. GUI thread.
class SkinWallpaperHelper : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(bool ok, const QString& message)>;

    explicit SkinWallpaperHelper(QObject* parent = nullptr);
    ~SkinWallpaperHelper() override;

    /// Once set, no later step runs and `done` is never called.
    void cancel() { m_canceled->store(true); }
    /// `done` runs at most once, on the GUI thread, unless canceled or deleted first.
    void applyToDesktop(const WallpaperSkin& skin, Done done);

    /// The first bytes are those of a PNG, JPEG, GIF, BMP or WebP file.
    static bool hasImageSignature(const QString& path);
    /// Where remote pictures are downloaded to.
    static QString imageCacheFolder();

private:
    std::shared_ptr<std::atomic_bool> m_canceled = std::make_shared<std::atomic_bool>(false);
};

}
