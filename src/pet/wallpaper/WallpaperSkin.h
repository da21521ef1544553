#pragma once

#include <QString>

namespace lumiaro::botskin {

/// The media of a skin that the desktop shows: the skin's background video (its own or its
/// character's home page video) and background picture, as the skin store resolves them.
struct WallpaperSkin {
    QString skinId;
    QString video;
    QString image;

    /// The video is one the desktop can play: its address ends in a video file's suffix.
    bool hasVideo() const;
};

}
