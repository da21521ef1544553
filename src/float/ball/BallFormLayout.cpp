#include "float/ball/BallFormLayout.h"

#include "float/ball/AvatarPanelView.h"
#include "float/ball/AvatarZoom.h"
#include "float/ball/BallChatInput.h"
#include "float/ball/BallLayout.h"
#include "float/ball/ExpandedControlPanelView.h"
#include "float/menu/PopupMiniMenuBar.h"

#include <QLabel>

namespace lumiaro {

BallFormLayout::BallFormLayout(Parts parts)
    : parts_(parts)
{
}

void BallFormLayout::size(double scale, const QList<int>& screenHeights, bool callMode)
{
    // The mini menu bar takes the scale first: its size follows it, and the panel and the chat
    // line are measured with the bar's new height.
    if (auto* bar = qobject_cast<PopupMiniMenuBar*>(parts_.panel.menuWidget()))
        bar->setFloatScale(scale);
    const BallLayout layout(scale);
    const QWidget* menu = parts_.panel.menuWidget();
    const QSize panel = layout.panel(menu ? menu->height() : 0);
    parts_.zoom.fitScreens(screenHeights, scale);
    parts_.window.setFixedSize(layout.window(parts_.zoom.maxZoom(), panel));
    parts_.panel.resize(panel);
    parts_.panel.setScale(scale);
    layOutChat(scale, panel.height(), callMode);
}

void BallFormLayout::layOutChat(double scale, int panelHeight, bool callMode)
{
    QWidget* menu = parts_.panel.menuWidget();
    const BallLayout::Chat chat = BallLayout(scale).chat(panelHeight, menu ? menu->height() : 0);
    if (menu)
        menu->move(chat.menu);
    parts_.chat.layOut(chat.input, chat.send, scale, callMode);
}

void BallFormLayout::sizeAvatar(double scale, bool minimized, bool comic)
{
    parts_.avatar.resize(BallLayout(scale).avatar(parts_.zoom.forLayout(minimized, comic), comic));
    // A hidden panel gets its resize event only when it shows; the placement needs it now.
    parts_.avatar.label()->setGeometry(parts_.avatar.rect());
}

void BallFormLayout::place(double scale, PanelSide side)
{
    const BallLayout::Placement placement = BallLayout(scale).place(
        parts_.window.size(), parts_.avatar.size(), parts_.panel.size(), side);
    parts_.panel.move(placement.panel);
    parts_.avatar.move(placement.avatar);
}

}
