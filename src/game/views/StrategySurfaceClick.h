#pragma once

#include <QPoint>

namespace lumiaro {

/// Whether a press on the strategy window's video is a click, which pauses or resumes it: a
/// press that never moved the drag distance away and ends within it. Global coordinates.
class StrategySurfaceClick {
public:
    void press(QPoint at);
    /// A move while pressed: once as far as `dragDistance` from the press, it is no click.
    void move(QPoint at, int dragDistance);
    /// Whether a release at `at` ends the press as a click.
    bool isClick(QPoint at, int dragDistance) const;
    /// The press ends (released, or the pointer was taken).
    void end();
    bool pressed() const { return m_pressed; }

private:
    QPoint m_pressPos;
    bool m_pressed = false;
    bool m_moved = false;
};

}
