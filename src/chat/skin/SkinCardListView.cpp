/*
 * Looks at a mouse press before the list does: if both callbacks are set and the filter accepts
 * the card, the handler runs and the press stops there.
 */
#include "chat/skin/SkinCardListView.h"

#include <QMouseEvent>

namespace lumiaro::botskin {

bool SkinCardListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && pressFilter && pressHandler) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QModelIndex index = indexAt(press->position().toPoint());
        if (index.isValid() && pressFilter(index)) {
            pressHandler(index);
            event->accept();
            return true;
        }
    }
    return QAbstractItemView::viewportEvent(event);
}

}
