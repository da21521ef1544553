/*
 * Shows one shared bubble window for the widgets registered in `m_entries`. The event filter turns
 * pointer events of a target into `showFor` or `hideBubble`, while moves and resizes of the target
 * or its window only start `m_refreshTimer`, whose timeout calls `refresh`. `m_target` and
 * `m_host` are set together in `showFor` and cleared together in `hideBubble`, so they tell which
 * widget the bubble belongs to.
 */
#include "ui/hint/HoverHintBubble.h"

#include "ui/hint/HoverHintBubbleLabel.h"
#include "ui/style/DesignScale.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

HoverHintBubble::HoverHintBubble(QObject* parent)
    : QObject(parent)
    , m_bubble(std::make_unique<HoverHintBubbleLabel>())
{
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &HoverHintBubble::refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                // The bubble is a top-level window of its own, so it would stay on screen over
                // other programs.
                if (state != Qt::ApplicationActive)
                    hideBubble();
            });
}

HoverHintBubble::~HoverHintBubble() = default;

void HoverHintBubble::attach(QWidget* target, const QString& text, const QString& title, bool below,
                             Alignment alignment)
{
    if (!target)
        return;
    // Attaching a widget again replaces its whole entry, which also puts its horizontal offset
    // back to 0.
    m_entries.insert(target, {title, text, below, alignment});
    target->installEventFilter(this);
    target->setAttribute(Qt::WA_Hover);
    // The unique connection keeps a repeated attach from calling `forget` twice.
    connect(target, &QObject::destroyed, this, &HoverHintBubble::forget, Qt::UniqueConnection);
}

HoverHintBubble::Entry* HoverHintBubble::entryFor(const QObject* target)
{
    const auto found = m_entries.find(target);
    // The pointer leads into the hash, so it must not be kept across an insertion or removal.
    return found == m_entries.end() ? nullptr : &*found;
}

void HoverHintBubble::setHintText(QWidget* target, const QString& text, const QString& title)
{
    if (Entry* entry = entryFor(target)) {
        entry->text = text;
        entry->title = title;
        if (target == m_target)
            showFor(target);
    }
}

void HoverHintBubble::setAlignment(QWidget* target, Alignment alignment)
{
    if (Entry* entry = entryFor(target)) {
        entry->alignment = alignment;
        // The bubble's size does not depend on the tail, so no new layout is needed here.
        if (target == m_target)
            m_bubble->setTail(alignment);
    }
}

void HoverHintBubble::setHorizontalOffset(QWidget* target, int offset)
{
    if (Entry* entry = entryFor(target)) {
        entry->horizontalOffset = offset;
        if (target == m_target)
            showFor(target);
    }
}

void HoverHintBubble::setMaxWidth(int width)
{
    m_maxWidth = width;
    m_bubble->setMaxWidth(width);
}

void HoverHintBubble::showFor(QWidget* target)
{
    const Entry* entry = entryFor(target);
    if (!entry)
        return;
    m_target = target;
    m_host = target->window();
    m_host->installEventFilter(this);
    // The content comes first because it sets the bubble's size, which `positionFor` reads.
    m_bubble->setContent(entry->title, entry->text, DesignScale::scale(target));
    m_bubble->setTail(entry->alignment);
    m_bubble->move(positionFor(*target, *entry));
    m_bubble->show();
}

QPoint HoverHintBubble::positionFor(const QWidget& target, const Entry& entry) const
{
    const QPoint origin = target.mapToGlobal(QPoint());
    const QSize bubble = m_bubble->size();

    // For `BottomLeft`, a target 100 wide at x 300 with a tail tip 23 from the bubble's left edge
    // gives 300 + 50 - 23 = 327, which puts the tip at 350.
    int x = origin.x() + entry.horizontalOffset;
    if (entry.alignment == Alignment::TopRight)
        x += target.width() - bubble.width();
    else if (entry.alignment == Alignment::BottomLeft)
        x += target.width() / 2 - m_bubble->leftTailTip();
    else if (entry.alignment != Alignment::TopLeft)
        x += target.width() / 2 - bubble.width() / 2;
    const int y = origin.y() + (entry.below ? target.height() : -bubble.height());

    // No screen is found when the target's top left corner lies outside them all; the place is
    // then left unclamped.
    const QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen)
        return {x, y};
    const QRect area = screen->availableGeometry();
    // The right and bottom limits are applied last, so they win when the bubble is larger than the
    // screen area.
    return {std::min(std::max(x, area.left()), area.right() - bubble.width()),
            std::min(std::max(y, area.top()), area.bottom() - bubble.height())};
}

void HoverHintBubble::refresh()
{
    if (m_target && m_target->isVisible())
        showFor(m_target);
    else
        hideBubble();
}

void HoverHintBubble::hideIfShowingFor(const QWidget* target)
{
    if (target == m_target)
        hideBubble();
}

void HoverHintBubble::hideBubble()
{
    m_bubble->hide();
    m_target = nullptr;
    // The window may itself be an attached target, and then it still needs this filter for its own
    // hover events.
    if (m_host && !m_entries.contains(m_host))
        m_host->removeEventFilter(this);
    m_host = nullptr;
}

void HoverHintBubble::forget(QObject* target)
{
    m_entries.remove(target);
    // `m_target` may already read null while its widget is being destroyed, so null is treated
    // like a match. Hiding a hidden bubble changes nothing.
    if (!m_target || m_target == target)
        hideBubble();
}

bool HoverHintBubble::eventFilter(QObject* watched, QEvent* event)
{
    // A window that is also a target passes through both handlers, so the second check is not an
    // alternative to the first.
    if (watched == m_host)
        onHostEvent(event->type());
    if (m_entries.contains(watched))
        onTargetEvent(static_cast<QWidget*>(watched), event->type());
    return QObject::eventFilter(watched, event);
}

void HoverHintBubble::onHostEvent(QEvent::Type type)
{
    // Minimizing hides the bubble, while other state changes, such as maximizing, only move the
    // target and lead to a new placement.
    if (type == QEvent::Hide || (type == QEvent::WindowStateChange && m_host->isMinimized()))
        hideBubble();
    else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
        m_refreshTimer.start();
}

void HoverHintBubble::onTargetEvent(QWidget* target, QEvent::Type type)
{
    switch (type) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        showFor(target);
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        hideBubble();
        break;
    case QEvent::Hide:
        hideIfShowingFor(target);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Whichever attached widget moved, the refresh places the bubble for the current target.
        if (m_target)
            m_refreshTimer.start();
        break;
    default:
        break;
    }
}
