#include "chat/mainpage/RoomNotices.h"

#include "chat/mainpage/EnergyPrompts.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

namespace lumiaro::chatpage {

RoomNotices::RoomNotices(QWidget* page, ChatRoomViewModel* room)
    : QObject(page)
    , m_energy(
          new EnergyPrompts(page, room, [room] { room->commerce().fetchPrivilegeInfos({}, {}); }))
{
    for (auto signal : {&ChatRoomViewModel::sendFailed, &ChatRoomViewModel::lowVolumeHintRequested,
                        &ChatRoomViewModel::voicePlaybackFailed})
        connect(room, signal, page, [page](const QString& text) { ToastWidget::show(page, text); });
}

}
