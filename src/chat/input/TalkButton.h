#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

namespace lumiaro::chatinput {

/// The push-to-talk button. Held for `kLongPressMs` with the left button, the press counts as
/// talking until it is released or the pointer leaves the button; a shorter press is rejected.
/// Without a usable microphone a press only shows a toast. GUI thread only.
class TalkButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 300;
    static constexpr int kDesignSide = 50;

    explicit TalkButton(QWidget* parent = nullptr);
    ~TalkButton() override;

    bool isPressed() const { return m_pressed; }
    bool isLongPressed() const { return m_longPressed; }

signals:
    /// The press has lasted the long-press time; `longPressTriggered` follows at once.
    void talkPressed();
    void longPressTriggered();
    /// A talk ended: released, or the pointer left the button.
    void talkReleased();
    /// Released before the long-press time.
    void shortPressRejected();

public slots:
    void onLongPressTimeout();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    /// A button hidden while held never hears its release: the talk ends as if the pointer left.
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    /// The pointer left or the button went: a talk ends, a press too short to be one is dropped.
    void abandon();

    bool m_pressed = false;
    bool m_hovered = false;
    bool m_longPressed = false;
    QTimer* m_longPressTimer;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_longPress;
};

}
