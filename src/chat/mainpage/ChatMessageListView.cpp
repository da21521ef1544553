#include "chat/mainpage/ChatMessageListView.h"

#include <QMouseEvent>

namespace lumiaro {

void ChatMessageListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    QAbstractItemView::mousePressEvent(event);
}

}
