#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace lumiaro {

/// How large the ball shows the character: one zoom for the pet and one for the comic style,
/// each kept per character, turned by the wheel between 0.4 and what the tallest screen allows.
class AvatarZoom {
public:
    double zoom() const { return zoom_; }
    double comicZoom() const { return comic_; }
    /// 0 until the screens were measured.
    double maxZoom() const { return max_; }
    /// The zoom the avatar is laid out with: 1 for the docked avatar.
    double forLayout(bool minimized, bool comic) const
    {
        return minimized ? 1.0 : comic ? comic_ : zoom_;
    }

    /// The largest zoom that the tallest of the screens of `heights` allows at `scale`; the pet's
    /// zoom is lowered to it.
    void fitScreens(const QList<int>& heights, double scale);
    /// The zooms stored for `agentId` (1 for none), held inside the limits.
    void restore(const QString& agentId);
    /// A wheel turn of `delta` (120 a notch, a tenth of zoom each) on the zoom of the style in
    /// use; a change is stored for the current character. False when the zoom stays.
    bool wheel(int delta, bool comic);
    /// A wheel zoom happened less than 800 ms ago.
    bool recentlyTurned() const;

private:
    double zoom_ = 1.0;
    double comic_ = 1.0;
    double max_ = 0.0;
    QElapsedTimer turned_;
};

}
