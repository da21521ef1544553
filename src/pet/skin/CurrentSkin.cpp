/*
 * Works out which video and picture stand behind an agent's chat, and saves and restores the
 * agent's current skin through UserConfig. A saved skin that has media and has not expired comes
 * first, then the agent's own home page materials, then a built-in picture. Just the serialized
 * material is stored, so a restored skin gets its addresses from that material and not from the
 * item's video and image fields.
 */
#include "pet/skin/CurrentSkin.h"

#include "account/AgentInfoManager.h"
#include "account/AgentMaterialKeys.h"
#include "core/config/UserConfig.h"
#include "core/environment/EnvironmentManager.h"
#include "core/log/Log.h"

#include <QDateTime>

#include <array>
#include <string>

namespace lumiaro::botskin {

namespace {

constexpr const char* kTag = "SkinCurrentStore";

struct BuiltinAgent {
    const char* agentId;
    int index;
};

// The index picks the room picture. Index 4 lies above kLastRoomBackground, so that agent counts
// as built in but gets the default chat background.
constexpr std::array<BuiltinAgent, 4> kBuiltinAgents{{
    {"Af1d04e04a3c44a1c390424542794072c", 1},
    {"A03a809d63b42845fd1cab955c6942ac7", 2},
    {"A42dd024cb03e02410a33b020cb888e0b", 3},
    {"Ae83995c4bc19c71aff4602d7a4fc88df", 4},
}};

constexpr int kLastRoomBackground = 3;

// Looks up the home page first and the key within it; a missing page or key gives an empty string,
// which callers take as "no such address".
QString homePageMaterial(const SkinItem& item, const char* key)
{
    const auto& materials = item.material.materials();
    const auto page = materials.find(AgentMaterialKeys::HomePage);
    if (page == materials.end())
        return {};
    const auto found = page->second.data().find(key);
    return found == page->second.data().end() ? QString()
                                              : QString::fromStdString(found->second.url());
}

QByteArray utf8(const std::string& text)
{
    return QByteArray::fromStdString(text);
}

/// An address in the video slot that is no video moves to the picture slot.
void moveNonVideo(BackgroundMedia& media)
{
    // Replaces a picture that is already there: with "a.png" as video and "b.png" as picture, the
    // result is no video and "a.png" as picture.
    if (!media.first.isEmpty() && !isVideoBackgroundUrl(media.first)) {
        media.second = media.first;
        media.first.clear();
    }
}

}

QString skinHomePageVideoUrl(const SkinItem& item)
{
    return homePageMaterial(item, AgentMaterialKeys::HomePageVideo);
}

QString skinHomePagePicUrl(const SkinItem& item)
{
    return homePageMaterial(item, AgentMaterialKeys::HomePagePic);
}

// The item's own address wins over the one in its material; skinImageOf follows the same rule.
QString skinVideoOf(const SkinItem& item)
{
    return item.video.isEmpty() ? skinHomePageVideoUrl(item) : item.video;
}

QString skinImageOf(const SkinItem& item)
{
    return item.image.isEmpty() ? skinHomePagePicUrl(item) : item.image;
}

// Judges by the extension of the path alone, ignoring case. "clip.MP4?v=2" is a video, while
// "cover.png?from=a.mp4" is not, because the query is cut off before the test.
bool isVideoBackgroundUrl(const QString& url)
{
    QString path = url;
    if (const qsizetype query = path.indexOf(QLatin1Char('?')); query >= 0)
        path.truncate(query);
    if (const qsizetype fragment = path.indexOf(QLatin1Char('#')); fragment >= 0)
        path.truncate(fragment);
    path = path.toLower();
    return path.endsWith(QLatin1String(".mp4")) || path.endsWith(QLatin1String(".webm"))
           || path.endsWith(QLatin1String(".mov"));
}

QString defaultChatBackground()
{
    return QString::fromLatin1(kDefaultChatBackground);
}

int builtinAgentBackgroundIndex(const QString& agentId)
{
    // In the test environment no agent counts as built in, so 0 is returned for the listed ids as
    // well.
    if (EnvironmentManager::current() == EnvironmentManager::Environment::Test)
        return 0;
    for (const BuiltinAgent& agent : kBuiltinAgents) {
        if (agentId == QLatin1String(agent.agentId))
            return agent.index;
    }
    return 0;
}

QString defaultAgentBackground(const QString& agentId)
{
    const int index = builtinAgentBackgroundIndex(agentId);
    // Covers both 0, for agents not in the table, and indexes without a room picture.
    if (index >= 1 && index <= kLastRoomBackground)
        return QString::fromLatin1(kRoomBackgroundPattern).arg(index);
    return defaultChatBackground();
}

BackgroundMedia skinBackgroundMedia(const SkinItem& item)
{
    BackgroundMedia media{skinVideoOf(item), skinImageOf(item)};
    const QString agent = QString::fromStdString(item.material.agent_id());
    // The default skin of a built-in agent shows the built-in picture even if the skin brings its
    // own.
    if (item.material.is_default() && builtinAgentBackgroundIndex(agent) > 0)
        media.second = defaultAgentBackground(agent);
    // Runs last, so a picture address found in the video slot also replaces the built-in picture
    // chosen above.
    moveNonVideo(media);
    return media;
}

BackgroundMedia resolveAgentBackgroundMedia(const QString& agentId, AgentInfoManager& agents)
{
    BackgroundMedia media;
    const qint64 expireMs = UserConfig::getSkinExpireMs(agentId);
    // The expiry is in milliseconds since the epoch. Zero, a negative value or a time already
    // reached sends the agent to its own materials, even though a skin is still stored.
    if (hasCurrentSkinMedia(agentId) && expireMs > 0
        && expireMs > QDateTime::currentMSecsSinceEpoch()) {
        media = skinBackgroundMedia(loadCurrentSkin(agentId));
    } else {
        const QString page = QString::fromLatin1(AgentMaterialKeys::HomePage);
        media.second = agents.getAgentMaterialUrl(
            agentId, page, QString::fromLatin1(AgentMaterialKeys::HomePagePic));
        media.first = agents.getAgentMaterialUrl(
            agentId, page, QString::fromLatin1(AgentMaterialKeys::HomePageVideo));
        moveNonVideo(media);
    }
    // Fills the picture even when there is a video, so the caller has a still image besides it.
    if (media.second.isEmpty())
        media.second = defaultAgentBackground(agentId);
    return media;
}

void saveCurrentSkinMaterial(const QString& agentId, const SkinItem& item)
{
    if (agentId.isEmpty()) {
        writeLog(LogWarning, kTag, "saveCurrentSkinMaterial: agentId 为空, 跳过写入");
        return;
    }
    const QByteArray skinId = utf8(item.material.id());
    if (skinId.isEmpty()) {
        writeLog(LogWarning, kTag, "saveCurrentSkinMaterial: skinId 为空, 跳过写入 (agentId=%s)",
                 qUtf8Printable(agentId));
        return;
    }
    // These comparisons serve the warning alone and do not stop the save. An address set on the
    // item that differs from the material's is not stored, so it will be missing after
    // loadCurrentSkin.
    const bool videoDiffers = !item.video.isEmpty() && item.video != skinHomePageVideoUrl(item);
    const bool imageDiffers =
        !videoDiffers && !item.image.isEmpty() && item.image != skinHomePagePicUrl(item);
    if (videoDiffers || imageDiffers) {
        writeLog(LogWarning, kTag,
                 "saveCurrentSkinMaterial: 本地覆盖值与 material 解析值不一致, 仅落盘 material "
                 "(skinId=%s)",
                 skinId.constData());
    }
    std::string bytes;
    if (!item.material.SerializeToString(&bytes)) {
        writeLog(LogWarning, kTag, "saveCurrentSkinMaterial: 序列化失败 (skinId=%s)",
                 skinId.constData());
        return;
    }
    // A failed write ends here, so the success line below is logged just for a material that was
    // stored.
    if (!UserConfig::setSkinMaterialBytes(agentId, QByteArray::fromStdString(bytes)))
        return;
    writeLog(LogInfo, kTag, "当前生效皮肤已保存: agentId=%s, skinId=%s, name=%s, 字节数=%d",
             qUtf8Printable(agentId), skinId.constData(), item.material.name().c_str(),
             static_cast<int>(bytes.size()));
}

void saveCurrentSkin(const QString& agentId, const SkinItem& item, qint64 expireMs,
                     int expireSource)
{
    // Checked here as well as in saveCurrentSkinMaterial, because the expiry is written before
    // that call.
    if (agentId.isEmpty()) {
        writeLog(LogWarning, kTag, "saveCurrentSkin: agentId 为空, 跳过写入");
        return;
    }
    // Without a positive expiry the stored time and source stay as they were.
    if (expireMs > 0) {
        UserConfig::setSkinExpireMs(agentId, expireMs);
        UserConfig::setSkinExpireSource(agentId, expireSource);
    }
    saveCurrentSkinMaterial(agentId, item);
}

SkinItem loadCurrentSkin(const QString& agentId, bool* found)
{
    // Cleared first, so each early return reports failure; the empty item returned then looks the
    // same as a skin without media.
    if (found)
        *found = false;
    if (agentId.isEmpty())
        return {};
    const QByteArray bytes = UserConfig::getSkinMaterialBytes(agentId);
    if (bytes.isEmpty())
        return {};
    SkinItem item;
    if (!item.material.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        writeLog(LogWarning, kTag, "loadCurrentSkin: pb 解析失败 (agentId=%s, 字节数=%d)",
                 qUtf8Printable(agentId), static_cast<int>(bytes.size()));
        return {};
    }
    // skinBackgroundMedia finds the built-in picture by the agent id inside the material, so a
    // material saved without one gets the id it was stored under.
    if (item.material.agent_id().empty())
        item.material.set_agent_id(agentId.toStdString());
    if (found)
        *found = true;
    writeLog(LogInfo, kTag, "当前生效皮肤已还原: agentId=%s, skinId=%s, name=%s, 字节数=%d",
             qUtf8Printable(agentId), item.material.id().c_str(), item.material.name().c_str(),
             static_cast<int>(bytes.size()));
    return item;
}

// Does not look at the expiry, which resolveAgentBackgroundMedia checks separately. Each call
// reads and parses the stored bytes again.
bool hasCurrentSkinMedia(const QString& agentId)
{
    const SkinItem item = loadCurrentSkin(agentId);
    return !skinVideoOf(item).isEmpty() || !skinImageOf(item).isEmpty();
}

}
