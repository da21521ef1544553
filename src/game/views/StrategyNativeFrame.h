#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace lumiaro {

/// The strategy window's native frame: the system's shadow and rounded corners around a window
/// that draws its own caption, dark when the window's text is white, and the window's absence
/// from the task bar. Both need the native window and are asked for again as it changes.
class StrategyNativeFrame {
public:
    /// The radius of the rounded frame, in logical pixels.
    static constexpr int kFrameRadius = 8;

    /// The frame of `window`, which must outlive it.
    explicit StrategyNativeFrame(QWidget& window);

    /// Applies the frame to the window at its present size and palette; call it again after each
    /// resize and palette change. Nothing before the native window exists, and nothing when the
    /// call comes from within the frame's own change.
    void apply();
    /// The system gave the window the rounded corners it asked for at the last `apply`.
    bool roundedCorners() const { return m_roundedCorners; }

    /// Keeps the window out of the task bar. Empty when it is (or has no native window yet); else
    /// the text of what the system refused, which the window itself never shows.
    std::optional<QString> hideFromTaskbar() const;

private:
    QWidget& m_window;
    bool m_roundedCorners = false;
    bool m_nativeFrameGuard = false;
};

}
