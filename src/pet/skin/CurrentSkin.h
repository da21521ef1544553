#pragma once

#include "pet/skin/SkinItem.h"

#include <QString>

#include <utility>

class AgentInfoManager;

namespace lumiaro::botskin {

/// Where the stored expiry of an agent's skin comes from.
enum class SkinExpireSource {
    LocalDay = 1,
    InspirationValidEnd = 2,
};

/// A pair of background media: a video address (empty for none) and a picture.
using BackgroundMedia = std::pair<QString, QString>;

inline constexpr const char* kDefaultChatBackground = ":/Lumiaro/resources/chat_bg.jpg";
/// %1 is the built-in index, 1 to 3.
inline constexpr const char* kRoomBackgroundPattern = ":/Lumiaro/resources/chat_room_bg_%1.png";

QString skinHomePageVideoUrl(const SkinItem& item);
QString skinHomePagePicUrl(const SkinItem& item);
/// The item's own video, else its home page video.
QString skinVideoOf(const SkinItem& item);
/// The item's own picture, else its home page picture.
QString skinImageOf(const SkinItem& item);

/// Judged by the path's suffix, without query and fragment.
bool isVideoBackgroundUrl(const QString& url);
QString defaultChatBackground();
/// 1 to 4 for the product's own characters, 0 for any other and in the test environment.
int builtinAgentBackgroundIndex(const QString& agentId);
QString defaultAgentBackground(const QString& agentId);

/// What a skin shows; an address in the video slot that is no video is shown as the picture.
BackgroundMedia skinBackgroundMedia(const SkinItem& item);
/// The agent's stored skin while it has not expired, else its own materials as `agents` knows
/// them; the picture always ends with a built-in background.
BackgroundMedia resolveAgentBackgroundMedia(const QString& agentId, AgentInfoManager& agents);

/// Stores only `material` of the item, for the signed-in user.
void saveCurrentSkinMaterial(const QString& agentId, const SkinItem& item);
/// An `expireMs` of 0 or less keeps the stored expiry.
void saveCurrentSkin(const QString& agentId, const SkinItem& item, qint64 expireMs,
                     int expireSource);
/// An empty item when nothing (readable) is stored.
SkinItem loadCurrentSkin(const QString& agentId, bool* found = nullptr);
/// Whether the stored skin has a video or a picture, whatever its expiry.
bool hasCurrentSkinMedia(const QString& agentId);

}
