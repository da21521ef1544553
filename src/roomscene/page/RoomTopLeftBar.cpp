/*
 * Puts three flat icon buttons directly on the parent widget and keeps their pictures and places
 * up to date. The bar itself is a plain QObject without geometry: it watches the buttons through
 * an event filter and swaps icons when the pointer enters or leaves. The mailbox picture depends
 * on both hover and the red dot flag, so one helper picks it for the constructor, the flag's
 * setter and the filter. Buttons get their positions in layout(), which must run again when the
 * parent's scale changes.
 */
#include "roomscene/page/RoomTopLeftBar.h"

#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QPushButton>

namespace lumiaro::roomscene {
namespace {

QIcon resourceIcon(const char* name)
{
    return QIcon(QStringLiteral(":/Lumiaro/resources/") + QLatin1StringView(name));
}

}

// Members are initialised in declaration order, so m_parent is set before addButton() uses it, and
// the icons are loaded by the time the body assigns them.
RoomTopLeftBar::RoomTopLeftBar(QWidget* parent)
    : QObject(parent)
    , m_parent(parent)
    , m_setting(addButton(QStringLiteral("设置")))
    , m_feedback(addButton(QStringLiteral("反馈")))
    , m_mailbox(addButton(QStringLiteral("邮箱")))
    , m_settingNormal(resourceIcon("icon_room_setting.png"))
    , m_settingHover(resourceIcon("icon_room_setting_hover.png"))
    , m_feedbackNormal(resourceIcon("icon_room_feedback_entry.png"))
    , m_feedbackHover(resourceIcon("icon_room_feedback_entry_hover.png"))
    , m_mailNormal(resourceIcon("icon_room_mail.png"))
    , m_mailHover(resourceIcon("icon_room_mail_hover.png"))
    , m_mailDotNormal(resourceIcon("icon_room_mail_dot.png"))
    , m_mailDotHover(resourceIcon("icon_room_mail_dot_hover.png"))
{
    m_setting->setIcon(m_settingNormal);
    m_feedback->setIcon(m_feedbackNormal);
    m_mailbox->setIcon(mailboxIcon(false));
}

QPushButton* RoomTopLeftBar::addButton(const QString& accessibleName)
{
    auto* button = new QPushButton(m_parent);
    button->setAccessibleName(accessibleName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(StyleSheet::bareButton());
    // Makes Qt send the HoverEnter and HoverLeave events that eventFilter() waits for.
    button->setAttribute(Qt::WA_Hover);
    button->setAttribute(Qt::WA_MouseTracking);
    button->installEventFilter(this);
    button->show();
    return button;
}

const QIcon& RoomTopLeftBar::mailboxIcon(bool hovered) const
{
    if (m_redDot)
        return hovered ? m_mailDotHover : m_mailDotNormal;
    return hovered ? m_mailHover : m_mailNormal;
}

void RoomTopLeftBar::setRedDot(bool redDot)
{
    if (redDot == m_redDot)
        return;
    m_redDot = redDot;
    m_mailbox->setIcon(mailboxIcon(false));
}

void RoomTopLeftBar::layout()
{
    const DesignScale::Scaler px(m_parent);
    const int size = px(kIconSize);
    const int start = px(kStart);
    const int gap = px(kGap);
    // A size that scales to zero leaves the previous geometry in place. At a scale of 1 the
    // buttons start at x = 27, 27 + 47 + 16 = 90 and 153.
    if (size > 0) {
        int x = start;
        for (QPushButton* button : {m_setting, m_feedback, m_mailbox}) {
            button->setGeometry(x, start, size, size);
            button->setIconSize(QSize(size, size));
            x += size + gap;
        }
    }
    for (QPushButton* button : {m_setting, m_feedback, m_mailbox})
        button->raise();
}

bool RoomTopLeftBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::HoverEnter && type != QEvent::HoverLeave)
        return QObject::eventFilter(watched, event);
    const bool hovered = type == QEvent::HoverEnter;
    if (watched == m_setting)
        m_setting->setIcon(hovered ? m_settingHover : m_settingNormal);
    else if (watched == m_feedback)
        m_feedback->setIcon(hovered ? m_feedbackHover : m_feedbackNormal);
    else if (watched == m_mailbox)
        m_mailbox->setIcon(mailboxIcon(hovered));
    // The event is passed on, not consumed, so the button still handles its own hover state.
    return QObject::eventFilter(watched, event);
}

}
