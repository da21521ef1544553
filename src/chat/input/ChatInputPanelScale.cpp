/*
 * Caps the design scale by a widget's own size.
 */
#include "chat/input/ChatInputPanelScale.h"

#include "ui/style/DesignScale.h"

#include <QWidget>

#include <algorithm>

namespace lumiaro {

double chatInputPanelScale(const QWidget* widget)
{
    const double scale = DesignScale::scale(widget);
    // A widget not laid out yet could have width 0 and force the scale to 0, so the plain design
    // scale stands.
    if (!widget || widget->width() < 1 || widget->height() < 1)
        return scale;
    return std::min({scale, widget->width() / kChatInputDesignWidth,
                     widget->height() / kChatInputDesignHeight});
}

}
