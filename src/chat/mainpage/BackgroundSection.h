#pragma once

#include <QObject>

class QWidget;

namespace lumiaro {
class VideoPageBackground;
}

namespace lumiaro::chatpage {

/// The chat page's lowest layer: the room's picture or video behind every part, filling the page,
/// with rounded corners while the page lies in a window of normal size, and shown while the page
/// is. What it shows is the skins' choice. Its video plays only while the page is seen in the
/// window the user works in.
class BackgroundSection : public QObject {
    Q_OBJECT

public:
    /// The corners' radius in a window of normal size.
    static constexpr int kCornerRadius = 8;

    /// Builds the background on `page`, under the parts made before it, filling it, rounded.
    explicit BackgroundSection(QWidget* page);

    VideoPageBackground* view() const { return m_view; }

    /// Fills the page at its present size.
    void fill();
    /// Rounded unless the page is a window of its own or its window fills the screen.
    void followWindowState();
    void setShown(bool shown);
    /// Plays or pauses the video when it was last told otherwise; a word given before the
    /// video is there holds for it. A new video follows whether the page is seen in the active
    /// window.
    void syncVideoPlayback(bool play);

private:
    QWidget* m_page;
    VideoPageBackground* m_view;
};

}
