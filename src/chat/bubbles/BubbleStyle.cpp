/*
 * Builds the hover menu's style sheets anew on each call, for the caller to apply.
 */
#include "chat/bubbles/BubbleStyle.h"

#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

namespace BubbleStyle {

QString hoverMenuItem()
{
    // Matches while the hovered property is "true"; Qt needs the widget repolished after that
    // property changes.
    return StyleSheet::picture(QStringLiteral(":/Lumiaro/resources/chat_msg_item_hover.png"),
                               QStringLiteral("QWidget#hoverMenuItem[hovered=\"true\"]"));
}

QString hoverMenuIcon()
{
    return StyleSheet::clear({}, "border: none; padding: 0px;");
}

QString hoverMenuLabel()
{
    return StyleSheet::label(Palette::kInk) + " font-style: normal; border: none;";
}

}
