#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QScrollBar;
class QWheelEvent;

namespace lumiaro {
class WheelSmoothScroller;
}

namespace lumiaro::chatpage {

/// The list's thin scroll bar, which shows its handle while the list moves and hides it 1500 ms
/// after, and the wheel, which scrolls smoothly by a scaled step. GUI thread.
class MessageListScrolling : public QObject {
    Q_OBJECT

public:
    static constexpr int kHideDelayMs = 1500;
    /// Design pixels that one wheel notch scrolls.
    static constexpr int kWheelStep = 60;
    static constexpr double kWheelNotch = 120.0;

    static const QString kVisibleStyle;
    static const QString kHiddenStyle;

    explicit MessageListScrolling(QAbstractScrollArea* list, QObject* parent);

    bool isHandleShown() const { return m_handleShown; }
    void showHandle();
    void hideHandle();

    /// True when the wheel event was taken; the viewport's filter returns it.
    bool handleWheel(const QWheelEvent& event);

private:
    QPointer<QAbstractScrollArea> m_list;
    QPointer<QScrollBar> m_bar;
    WheelSmoothScroller* m_scroller = nullptr;
    QTimer m_hideTimer;
    bool m_handleShown = true;
};

/// The pixels one wheel event scrolls: the pixel delta when the device gives one, else the
/// notches at `scale`. Zero for an event that is not a vertical scroll.
int wheelScrollDistance(QPoint angleDelta, QPoint pixelDelta, double scale);

}
