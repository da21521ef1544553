/*
 * Gathers a skin's video and pictures into one WallpaperSkin and judges by suffix whether its
 * video can play.
 */
#include "pet/wallpaper/WallpaperSkin.h"

#include "pet/skin/CurrentSkin.h"
#include "pet/skin/SkinItem.h"

#include <QUrl>

namespace lumiaro::botskin {

bool WallpaperSkin::hasVideo() const
{
    if (video.isEmpty())
        return false;
    // The URL's path leaves out a query, so "a.mp4?x=1" still ends in ".mp4"; text without a path
    // is tested whole.
    const QString path = QUrl(video).path().isEmpty() ? video : QUrl(video).path();
    for (const char* suffix : {".mp4", ".webm", ".mov"}) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

WallpaperSkin wallpaperSkinOf(const SkinItem& item)
{
    const auto [video, image] = skinBackgroundMedia(item);
    return {item.id(), video, image, skinImageOf(item)};
}

}
