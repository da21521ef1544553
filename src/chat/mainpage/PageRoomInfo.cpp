/*
 * Holds the page's room data and decides, field by field, what survives when a newer room arrives.
 */
#include "chat/mainpage/PageRoomInfo.h"

#include "core/log/Log.h"

namespace lumiaro::chatpage {

void PageRoomInfo::assign(const nexo::qz::common::ChatRoomInfo& room)
{
    m_info.Clear();
    m_info.MergeFrom(room);
}

void PageRoomInfo::ready(const nexo::qz::common::ChatRoomInfo& room, const QString& agentId)
{
    // These must be copies taken before assign(), which clears the message they come from.
    // Background and images are judged separately: a room with a background but no images replaces
    // the first and keeps the old second.
    const std::string keptBackground = m_info.bg_img();
    const auto keptImages = m_info.images();
    assign(room);
    if (m_info.bg_img().empty() && !keptBackground.empty()) {
        m_info.set_bg_img(keptBackground);
        writeLog(LogInfo, "BgTrace",
                 "ChatMainPage onChatRoomReady preserve bgImg: agentId=%s, preserved='%s'",
                 qUtf8Printable(agentId), keptBackground.c_str());
    }
    if (m_info.images().empty() && !keptImages.empty()) {
        *m_info.mutable_images() = keptImages;
        writeLog(LogInfo, "BgTrace",
                 "ChatMainPage onChatRoomReady preserve images: agentId=%s, count=%d",
                 qUtf8Printable(agentId), static_cast<int>(keptImages.size()));
    }
}

void PageRoomInfo::adoptBackground(const QString& picture)
{
    if (!picture.isEmpty() && m_info.bg_img().empty())
        m_info.set_bg_img(picture.toStdString());
}

}
