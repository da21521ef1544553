#include "chat/mainpage/HomeRedDot.h"

#include "core/log/Log.h"
#include "mailbox/RedDotService.h"

namespace lumiaro::chatpage {
namespace {

constexpr const char* kTag = "ChatMainPage";
constexpr auto kHomePosition = nexo::qz::common::RED_POS_HOME_MSG;

}

HomeRedDot::HomeRedDot(RedDotService* dots, QObject* parent)
    : QObject(parent)
{
    if (!dots)
        return;
    connect(dots, &RedDotService::redDotUpdated, this,
            [this](nexo::qz::common::RedDotPos pos, bool hasRedDot) {
                if (pos != kHomePosition)
                    return;
                writeLog(LogInfo, kTag, "Home按钮红点状态更新: hasRedDot=%d", hasRedDot ? 1 : 0);
                emit changed(hasRedDot);
            });
    if (!dots->hasState(kHomePosition))
        dots->fetchRedDotInfo({nexo::qz::common::RED_POS_SITE_MSG, kHomePosition});
}

}
