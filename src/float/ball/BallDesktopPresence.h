#pragma once

#include <QObject>
#include <QRegion>
#include <QTimer>

class QWidget;

namespace lumiaro {

/// The ball's window among the others on the desktop: it floats over them and is raised again
/// every 2 s while it shows, takes the keyboard only while the user wants to type into it, and
/// lets the pointer through everywhere but the region it is given. GUI thread.
class BallDesktopPresence : public QObject {
    Q_OBJECT

public:
    static constexpr int kTopMostMs = 2000;

    /// `window` owns this, and floats from now on: translucent, shown without taking the focus,
    /// with a native window of its own that hears the pointer's moves.
    explicit BallDesktopPresence(QWidget& window);

    /// The window is raised every 2 s while `running`.
    void setRunning(bool running);
    /// Raises the window; it may take the focus only while the user wants it to.
    void raise();
    /// Whether the window may take the keyboard focus now.
    void setTakesFocus(bool takes);
    /// The user wants to type into the window (it takes the focus and is activated), or no longer.
    void wantFocus(bool wanted);
    bool focusWanted() const { return focus_wanted_; }

    /// Whether the window is on the screen to take a region: before its first showing it is not.
    bool takesRegion() const;
    /// The pointer reaches the window within `region` only, in the window's coordinates; a
    /// region already set is not set again.
    void setInputRegion(const QRegion& region);
    const QRegion& inputRegion() const { return region_; }
    /// The window was shown: it floats again, and its next region is set whatever it is.
    void present();

private:
    QWidget& window_;
    QTimer top_most_;
    bool focus_wanted_ = false;
    QRegion region_;
    /// The region the window has is `region_`.
    bool region_set_ = false;
};

}
