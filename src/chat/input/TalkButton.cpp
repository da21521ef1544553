/*
 * Turns holding the left button into a talk: a press starts a timer, and its timeout starts the
 * talk. The talk ends on release, or through abandon() when the pointer leaves or the button is
 * hidden. m_pressed and m_longPressed carry the state between these steps.
 */
#include "chat/input/TalkButton.h"

#include "audio/capture/TalkAudioCapture.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "chat/input/ChatInputPanelScale.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include <QHideEvent>
#include <QMouseEvent>
#include <QTimer>

namespace lumiaro::chatinput {

namespace {

constexpr int kToastMs = 3000;

}

TalkButton::TalkButton(QWidget* parent)
    : QWidget(parent)
    , m_longPressTimer(new QTimer(this))
    , m_normal(readPixmapFile(QStringLiteral(":/Lumiaro/resources/input_call_btn.png")))
    , m_hover(readPixmapFile(QStringLiteral(":/Lumiaro/resources/input_call_btn_hover.png")))
    , m_longPress(
          readPixmapFile(QStringLiteral(":/Lumiaro/resources/input_call_btn_long_press.png")))
{
    const int side = DesignScale::roundAway(kDesignSide * chatInputPanelScale(parent));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    m_longPressTimer->setSingleShot(true);
    m_longPressTimer->setInterval(kLongPressMs);
    connect(m_longPressTimer, &QTimer::timeout, this, &TalkButton::onLongPressTimeout);
}

TalkButton::~TalkButton()
{
    m_longPressTimer->stop();
}

void TalkButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A refused press leaves m_pressed false, so its release adds no second message about a short
    // press.
    if (!AudioDeviceWatcher::instance()->hasUsableInputDevice()) {
        ToastWidget::show(this, QString::fromUtf8(noMicrophoneText), kToastMs, false);
        return;
    }
    m_pressed = true;
    m_longPressed = false;
    m_longPressTimer->start();
    update();
}

void TalkButton::onLongPressTimeout()
{
    // Set before the signals, so that a slot which hides the button ends the talk properly.
    // talkPressed goes first, letting its receiver prepare before longPressTriggered.
    m_longPressed = true;
    emit talkPressed();
    emit longPressTriggered();
    update();
}

void TalkButton::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held the pointer belongs to this widget and no Leave arrives until the
    // release, so leaving is seen here.
    if (m_pressed && !rect().contains(event->position().toPoint()))
        abandon();
    QWidget::mouseMoveEvent(event);
}

void TalkButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_longPressTimer->stop();
    if (wasPressed) {
        if (m_longPressed) {
            // Cleared before the signal: if a slot hides the button, abandon() finds no talk and
            // does not report a second release.
            m_longPressed = false;
            emit talkReleased();
        } else {
            emit shortPressRejected();
        }
    }
    update();
}

void TalkButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TalkButton::leaveEvent(QEvent* event)
{
    abandon();
    QWidget::leaveEvent(event);
}

void TalkButton::hideEvent(QHideEvent* event)
{
    abandon();
    QWidget::hideEvent(event);
}

// Ends a talk with talkReleased but drops a press that was still waiting without a word. Since
// m_pressed is cleared, moving back in with the button still held does not resume the talk.
void TalkButton::abandon()
{
    const bool wasTalking = m_longPressed;
    m_longPressed = false;
    m_pressed = false;
    // A hidden button may get no Leave event, and would otherwise come back with its hover
    // picture.
    m_hovered = false;
    m_longPressTimer->stop();
    if (wasTalking)
        emit talkReleased();
    update();
}

void TalkButton::paintEvent(QPaintEvent*)
{
    // The talk picture wins over hover; while the timer is still running the hover picture stays.
    const QPixmap& source = m_pressed && m_longPressed ? m_longPress
                            : m_hovered                ? m_hover
                                                       : m_normal;
    HiDpiIcon::PaintOver(this, source);
}

}
