/*
 * Shows a list's scroll handle while the list moves and turns wheel events into scrolling. A
 * change of the bar's value shows the handle and restarts a single-shot timer, and the timer's end
 * hides it again by swapping style sheets. Wheel events enter through handleWheel, which works out
 * a distance and hands it to the smooth scroller.
 */
#include "chat/mainpage/MessageListScrolling.h"

#include "chat/mainpage/common/MainPageStyle.h"
#include "ui/scroll/WheelSmoothScroller.h"
#include "ui/style/DesignScale.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace lumiaro::chatpage {

const QString MessageListScrolling::kVisibleStyle = MainPageStyle::messageBarShown();
const QString MessageListScrolling::kHiddenStyle = MainPageStyle::messageBarHidden();

MessageListScrolling::MessageListScrolling(QAbstractScrollArea* list, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_bar(list ? list->verticalScrollBar() : nullptr)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &MessageListScrolling::hideHandle);
    if (!m_bar)
        return;
    m_bar->setStyleSheet(kVisibleStyle);
    // Takes effect because m_handleShown starts as true; from false, the bar would keep the
    // visible style.
    hideHandle();
    m_scroller = new WheelSmoothScroller(m_bar, this);
    connect(m_bar, &QScrollBar::valueChanged, this, &MessageListScrolling::showHandle);
}

void MessageListScrolling::showHandle()
{
    if (!m_bar)
        return;
    if (m_bar->minimum() >= m_bar->maximum()) {
        hideHandle();
        return;
    }
    if (!m_handleShown) {
        m_bar->setStyleSheet(kVisibleStyle);
        m_handleShown = true;
    }
    m_hideTimer.start(kHideDelayMs);
}

void MessageListScrolling::hideHandle()
{
    m_hideTimer.stop();
    if (m_bar && m_handleShown) {
        m_bar->setStyleSheet(kHiddenStyle);
        m_handleShown = false;
    }
}

bool MessageListScrolling::handleWheel(const QWheelEvent& event)
{
    const QPoint angle = event.angleDelta();
    const QPoint pixels = event.pixelDelta();
    // Any pixel delta counts as vertical; a purely sideways one gives distance 0 and is still
    // taken.
    const bool vertical = std::abs(angle.y()) > std::abs(angle.x()) || !pixels.isNull();
    if (!vertical || !m_bar)
        return false;
    const int distance = wheelScrollDistance(angle, pixels, DesignScale::scale(m_list));
    if (distance == 0)
        return true;
    // Negated because a positive delta moves towards the top, where the bar's value is smaller.
    if (m_scroller)
        m_scroller->scrollBy(-distance);
    else
        m_bar->setValue(std::clamp(m_bar->value() - distance, m_bar->minimum(), m_bar->maximum()));
    return true;
}

int wheelScrollDistance(QPoint angleDelta, QPoint pixelDelta, double scale)
{
    if (!pixelDelta.isNull())
        return pixelDelta.y();
    const int step = DesignScale::roundAway(MessageListScrolling::kWheelStep * scale);
    // Dividing by a double keeps parts of a notch: with a step of 60, a delta of 30 scrolls 15.
    return static_cast<int>(step * (angleDelta.y() / MessageListScrolling::kWheelNotch));
}

}
