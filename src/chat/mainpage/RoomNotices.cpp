#include "chat/mainpage/RoomNotices.h"

#include "chat/mainpage/EnergyPrompts.h"
#include "chat/model/room/ChatRoomViewModel.h"
#include "commerce/CommerceService.h"
#include "core/log/Log.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

namespace lumiaro::chatpage {

namespace {

constexpr const char* kTag = "ChatMainPage";

/// The room's energy balance changed: the privileges, which carry it, are fetched again. A failure
/// to ask leaves the balance shown as it was.
void onEnergyBalanceRefreshRequested(ChatRoomViewModel* room)
{
    try {
        writeLog(LogInfo, kTag, "能量余额刷新: 触发权益数据重拉");
        room->commerce().fetchPrivilegeInfos({}, {});
    } catch (...) {
        writeLog(LogWarning, kTag, "onEnergyBalanceRefreshRequested 异常，已忽略");
    }
}

}

RoomNotices::RoomNotices(QWidget* page, ChatRoomViewModel* room)
    : QObject(page)
    , m_energy(new EnergyPrompts(page, room, [room] { onEnergyBalanceRefreshRequested(room); }))
{
    for (auto signal : {&ChatRoomViewModel::sendFailed, &ChatRoomViewModel::lowVolumeHintRequested,
                        &ChatRoomViewModel::voicePlaybackFailed})
        connect(room, signal, page, [page](const QString& text) { ToastWidget::show(page, text); });
}

}
