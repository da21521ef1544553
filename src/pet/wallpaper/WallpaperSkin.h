#pragma once

#include <QString>

namespace lumiaro::botskin {

struct SkinItem;

/// The media of a skin that the desktop shows: the skin's background video (its own or its
/// character's home page video) and background picture, as the skin store resolves them.
struct WallpaperSkin {
    QString skinId;
    QString video;
    QString image;
    /// The picture a video that cannot play falls back to: the skin's own picture, else its home
    /// page picture. Unlike `image`, never the built-in background that stands in for the default
    /// skin of a built-in character, which no download can fetch.
    QString fallbackImage;

    /// The video is one the desktop can play: its address ends in a video file's suffix.
    bool hasVideo() const;
};

/// The desktop's media of a skin as listed, shown or stored: its own video and picture, else those
/// of its home page material, as the chat page's background shows them.
WallpaperSkin wallpaperSkinOf(const SkinItem& item);

}
