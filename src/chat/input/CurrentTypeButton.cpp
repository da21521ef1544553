/*
 * Draws a two-state call switch and decides on mouse release whether it may change. Starting by
 * click has to pass the shared blocker and then the microphone check, while ending passes neither.
 * Both directions finish in setActive(), which reports real changes.
 */
#include "chat/input/CurrentTypeButton.h"

#include "audio/capture/TalkAudioCapture.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/style/DesignScale.h"
#include "ui/toast/ToastWidget.h"

#include <QMouseEvent>

#include <utility>

namespace lumiaro {

namespace {

constexpr int kToastMs = 3000;

// One function for all buttons, created on first use, so it can be set before any button exists.
std::function<QString()>& callBlocker()
{
    static std::function<QString()> blocker;
    return blocker;
}

}

CurrentTypeButton::CurrentTypeButton(QWidget* parent)
    : QWidget(parent)
    , m_call(readPixmapFile(QStringLiteral(":/Lumiaro/resources/current_type_call.png")))
    , m_close(readPixmapFile(QStringLiteral(":/Lumiaro/resources/current_type_call_close.png")))
{
    const DesignScale::Scaler px(this);
    setFixedSize(px(kDesignWidth), px(kDesignHeight));
    setCursor(Qt::PointingHandCursor);
}

void CurrentTypeButton::setCallBlocker(std::function<QString()> blocker)
{
    callBlocker() = std::move(blocker);
}

// Makes no checks of its own; a caller from code has to make them. The state is stored before the
// signal, so a slot that reads isActive() gets the new value.
void CurrentTypeButton::setActive(bool active)
{
    const bool changed = active != m_active;
    m_active = active;
    if (changed)
        emit callToggled(active);
    update();
}

// Qt delivers a double click as press, release, double click, release. The flag set here marks the
// last release, which mouseReleaseEvent() then uses up.
void CurrentTypeButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_secondPress = true;
    QWidget::mouseDoubleClickEvent(event);
}

void CurrentTypeButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The first release started or ended the call; the second, meant as the same click, would
    // end or start it again at once.
    if (std::exchange(m_secondPress, false))
        return;
    if (!m_active && callBlocker()) {
        const QString reason = callBlocker()();
        if (!reason.isEmpty()) {
            ToastWidget::show(this, reason, kToastMs, false);
            return;
        }
    }
    if (!m_active && !AudioDeviceWatcher::instance()->hasUsableInputDevice()) {
        ToastWidget::show(this, QString::fromUtf8(noMicrophoneText), kToastMs, false);
        return;
    }
    setActive(!m_active);
}

// The picture shows what a click would do: close while a call is on, call otherwise.
void CurrentTypeButton::paintEvent(QPaintEvent*)
{
    const QPixmap& source = m_active ? m_close : m_call;
    HiDpiIcon::PaintOver(this, source);
}

}
