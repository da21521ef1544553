#include "core/config/UserConfig.h"

#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/config/UserConfigNotifier.h"
#include "core/log/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cmath>

namespace UserConfig {

namespace {

constexpr const char* Tag = "UserConfig";

QMutex userMutex;
QString currentUserId;

QvstStore& store()
{
    return QvstConfig::instance().userStore();
}

QByteArray local(const QString& text)
{
    return text.toLocal8Bit();
}

/// The scoped key, or empty after the refusal line (when there is one) while nobody is signed in.
QString keyForWrite(const QString& key, const char* refusal)
{
    const QString scoped = scopedKey(key);
    if (scoped.isEmpty() && refusal)
        writeLog(LogWarning, Tag, "%s", refusal);
    return scoped;
}

bool readBool(const QString& key, bool defaultValue)
{
    const QString scoped = scopedKey(key);
    if (scoped.isEmpty() || !store().isAvailable())
        return defaultValue;
    return store().getBool(scoped, defaultValue);
}

/// Stores a switch and logs it with the row's words for on and off.
bool writeSwitch(const QString& key, bool value, const char* refusal, const char* success,
                 const char* on, const char* off)
{
    const QString scoped = keyForWrite(key, refusal);
    if (scoped.isEmpty() || !store().setBool(scoped, value))
        return false;
    writeLog(LogInfo, Tag, success, value ? on : off);
    return true;
}

int readInt(const QString& key, int defaultValue)
{
    const QString scoped = scopedKey(key);
    if (scoped.isEmpty() || !store().isAvailable())
        return defaultValue;
    return store().getInt(scoped, defaultValue);
}

QByteArray readBytes(const QString& key)
{
    const QString scoped = scopedKey(key);
    if (scoped.isEmpty() || !store().isAvailable())
        return {};
    return store().getBytes(scoped);
}

bool writeBytes(const QString& key, const QByteArray& value, const char* refusal)
{
    const QString scoped = keyForWrite(key, refusal);
    return !scoped.isEmpty() && store().setBytes(scoped, value);
}

/// A stored "x|y": exactly two decimal integers.
std::optional<std::pair<int, int>> parsePair(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    bool firstOk = false;
    bool secondOk = false;
    const int first = parts[0].toInt(&firstOk);
    const int second = parts[1].toInt(&secondOk);
    if (!firstOk || !secondOk)
        return std::nullopt;
    return std::pair{first, second};
}

QString pairText(int first, int second)
{
    return QStringLiteral("%1|%2").arg(first).arg(second);
}

QPoint readPoint(const QString& key, bool* ok)
{
    if (ok)
        *ok = false;
    const QString scoped = scopedKey(key);
    if (scoped.isEmpty() || !store().isAvailable())
        return {};
    const auto pair = parsePair(store().getString(scoped));
    if (!pair)
        return {};
    if (ok)
        *ok = true;
    return {pair->first, pair->second};
}

bool writeText(const QString& key, const QString& text, const char* refusal = nullptr)
{
    const QString scoped = keyForWrite(key, refusal);
    return !scoped.isEmpty() && store().setString(scoped, text);
}

QString zoomText(double zoom)
{
    return QString::number(zoom, 'f', 6);
}

bool validZoom(double zoom)
{
    return std::isfinite(zoom) && zoom > 0;
}

/// A stored zoom, or 1 for one that does not parse or is not above 0.
double parsedZoom(const QString& text, bool* parsed = nullptr)
{
    bool ok = false;
    const double zoom = text.toDouble(&ok);
    if (parsed)
        *parsed = ok;
    return ok && zoom > 0 ? zoom : 1.0;
}

QString agentSegment(const QString& agentId)
{
    return agentId.isEmpty() ? QStringLiteral("_") : agentId;
}

const char* hotkeyName(lumiaro::HotkeyId action)
{
    switch (action) {
    case lumiaro::HotkeyId::EndPlay:
        return "EndPlay";
    case lumiaro::HotkeyId::PressVoice:
        return "PressVoice";
    case lumiaro::HotkeyId::VoiceCall:
        return "VoiceCall";
    default:
        return nullptr;
    }
}

const char* hotkeyDefault(lumiaro::HotkeyId action)
{
    switch (action) {
    case lumiaro::HotkeyId::EndPlay:
        return "F12";
    case lumiaro::HotkeyId::PressVoice:
        return "F11";
    default:
        return "F10";
    }
}

}

void setUserId(const QString& userId)
{
    QMutexLocker guard(&userMutex);
    currentUserId = userId;
}

QString userId()
{
    QMutexLocker guard(&userMutex);
    return currentUserId;
}

QString scopedKey(const QString& key)
{
    const QString id = userId();
    if (!id.isEmpty())
        return QStringLiteral("%1/%2").arg(id, key);
    writeLog(LogWarning, Tag, "scopedKey: userId 为空，无法生成用户维度 key: %s",
             local(key).constData());
    return {};
}

QString skinKey(const QString& agentId, const QString& field)
{
    return scopedKey(QString(ConfigKeys::Skin).arg(agentSegment(agentId), field));
}

QString petStyleKey()
{
    return scopedKey(QString(ConfigKeys::PetStyle).arg(agentSegment(getCurrentAgentId())));
}

QString avatarZoomKey(const QString& agentId)
{
    return QString(ConfigKeys::AvatarZoom).arg(agentId);
}

QString avatarZoomComicKey(const QString& agentId)
{
    return QString(ConfigKeys::AvatarZoomComic).arg(agentId);
}

QString getCurrentAgentId()
{
    const QString scoped = scopedKey(ConfigKeys::CurrentAgentId);
    if (scoped.isEmpty() || !store().isAvailable())
        return {};
    return store().getString(scoped);
}

bool setCurrentAgentId(const QString& agentId)
{
    if (!writeText(ConfigKeys::CurrentAgentId, agentId,
                   "setCurrentAgentId: 用户未登录，无法保存 agentId"))
        return false;
    writeLog(LogInfo, Tag, "currentAgentId 已保存: %s", local(agentId).constData());
    emit UserConfigNotifier::instance().currentAgentIdChanged(agentId);
    return true;
}

void removeAllCurrentAgentId()
{
    const QString suffix = QStringLiteral("/") + QString(ConfigKeys::CurrentAgentId);
    QStringList found;
    for (const QString& key : store().allKeys()) {
        if (key.endsWith(suffix, Qt::CaseSensitive))
            found.append(key);
    }
    if (store().isAvailable()) {
        for (const QString& key : found)
            store().remove(key);
    }
    writeLog(LogInfo, Tag, "removeAllCurrentAgentId: 已清除 %d 个用户的 currentAgentId",
             int(found.size()));
}

bool isAutoGameModeEnabled()
{
    const QString scoped = scopedKey(ConfigKeys::AutoGameMode);
    if (scoped.isEmpty())
        return false;
    if (!store().isAvailable())
        return true;
    return store().getBool(scoped, true);
}

bool setAutoGameModeEnabled(bool enabled)
{
    return writeSwitch(ConfigKeys::AutoGameMode, enabled,
                       "setAutoGameModeEnabled: 用户未登录，无法保存自动游戏模式状态",
                       "自动游戏模式已保存: %s", "ON", "OFF");
}

bool isFloatWindowVisible()
{
    return readBool(ConfigKeys::FloatWindowVisible, false);
}

bool setFloatWindowVisible(bool visible)
{
    return writeSwitch(ConfigKeys::FloatWindowVisible, visible,
                       "setFloatWindowVisible: 用户未登录，无法保存悬浮窗可见性",
                       "悬浮窗可见性已保存: %s", "显示", "隐藏");
}

bool isFloatWindowMinimized()
{
    return readBool(ConfigKeys::FloatWindowMinimized, false);
}

bool setFloatWindowMinimized(bool minimized)
{
    return writeSwitch(ConfigKeys::FloatWindowMinimized, minimized, nullptr,
                       "悬浮窗最小化态已保存: %s", "最小化", "展开");
}

bool isSkinDesktopSyncEnabled()
{
    return readBool(ConfigKeys::SkinDesktopSync, false);
}

bool setSkinDesktopSyncEnabled(bool enabled)
{
    return writeSwitch(ConfigKeys::SkinDesktopSync, enabled, nullptr, "皮肤桌面同步开关已保存: %s",
                       "开", "关");
}

bool isRandomSkinEnabled()
{
    return readBool(ConfigKeys::RandomSkin, true);
}

bool setRandomSkinEnabled(bool enabled)
{
    return writeSwitch(ConfigKeys::RandomSkin, enabled, nullptr, "随机皮肤开关已保存: %s", "开",
                       "关");
}

bool isSpeakerEnabled()
{
    return readBool(ConfigKeys::Speaker, true);
}

bool setSpeakerEnabled(bool enabled)
{
    return writeSwitch(ConfigKeys::Speaker, enabled,
                       "setSpeakerEnabled: 用户未登录，无法保存扬声器状态", "扬声器状态已保存: %s",
                       "开启", "关闭");
}

bool isAutoPlayTts()
{
    return readBool(ConfigKeys::AutoPlayTts, false);
}

bool setAutoPlayTts(bool enabled)
{
    return writeSwitch(ConfigKeys::AutoPlayTts, enabled,
                       "setAutoPlayTts: 用户未登录，无法保存自动播放角色声音状态",
                       "自动播放角色声音状态已保存: %s", "开启", "关闭");
}

int getBotVoiceVolume()
{
    return readInt(ConfigKeys::BotVoiceVolume, 80);
}

bool setBotVoiceVolume(int volume)
{
    const int clamped = std::clamp(volume, 0, 100);
    const QString scoped = keyForWrite(ConfigKeys::BotVoiceVolume,
                                       "setBotVoiceVolume: 用户未登录，无法保存 Bot 语音音量");
    if (scoped.isEmpty() || !store().setInt(scoped, clamped))
        return false;
    writeLog(LogInfo, Tag, "Bot 语音音量已保存: %d", clamped);
    return true;
}

int getScreenRecordStatus()
{
    return readInt(ConfigKeys::ScreenRecordPermission, 0);
}

bool setScreenRecordStatus(int status)
{
    const QString scoped = keyForWrite(ConfigKeys::ScreenRecordPermission,
                                       "setScreenRecordStatus: 用户未登录，无法保存权限状态");
    if (scoped.isEmpty() || !store().setInt(scoped, status))
        return false;
    writeLog(LogInfo, Tag, "录屏权限状态已保存: %d", status);
    return true;
}

QPoint getGameStrategyWidgetPos(bool* ok)
{
    return readPoint(ConfigKeys::GameStrategyWidgetPos, ok);
}

bool setGameStrategyWidgetPos(QPoint position)
{
    return writeText(ConfigKeys::GameStrategyWidgetPos, pairText(position.x(), position.y()));
}

QSize getGameStrategyWidgetSize(bool* ok)
{
    bool valid = false;
    const QPoint pair = readPoint(ConfigKeys::GameStrategyWidgetSize, &valid);
    valid = valid && pair.x() > 0 && pair.y() > 0;
    if (ok)
        *ok = valid;
    return valid ? QSize(pair.x(), pair.y()) : QSize();
}

bool setGameStrategyWidgetSize(QSize size)
{
    return writeText(ConfigKeys::GameStrategyWidgetSize, pairText(size.width(), size.height()));
}

bool setGameStrategyWidgetScreen(const QString& screenName)
{
    return writeText(ConfigKeys::GameStrategyWidgetScreen, screenName);
}

// Unlike the pet style, a missing current agent leaves the key's last part empty.
QPoint getFloatMiniMenuPos(bool* ok)
{
    return readPoint(QString(ConfigKeys::FloatMiniMenuPos).arg(getCurrentAgentId()), ok);
}

bool setFloatMiniMenuPos(QPoint position)
{
    return writeText(QString(ConfigKeys::FloatMiniMenuPos).arg(getCurrentAgentId()),
                     pairText(position.x(), position.y()));
}

AvatarLayout getAvatarLayout(const QString& agentId)
{
    AvatarLayout layout;
    if (agentId.isEmpty())
        return layout;
    const QString scoped = scopedKey(avatarZoomKey(agentId));
    if (scoped.isEmpty() || !store().isAvailable())
        return layout;
    const QString text = store().getString(scoped);
    if (text.isEmpty())
        return layout;
    const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (text.contains(QLatin1Char('|')) && parts.size() > 2) {
        bool parsed = false;
        const double zoom = parsedZoom(parts[0], &parsed);
        if (parsed)
            layout.zoom = zoom;
        bool xOk = false;
        bool yOk = false;
        const int x = parts[1].toInt(&xOk);
        const int y = parts[2].toInt(&yOk);
        if (xOk && yOk) {
            layout.position = {x, y};
            layout.hasPosition = true;
        }
        return layout;
    }
    bool parsed = false;
    const double zoom = parsedZoom(text, &parsed);
    if (parsed)
        layout.zoom = zoom;
    return layout;
}

bool writeAvatarLayout(const QString& scoped, const AvatarLayout& layout)
{
    if (scoped.isEmpty())
        return false;
    const double zoom = validZoom(layout.zoom) ? layout.zoom : 1.0;
    const QString text = layout.hasPosition ? QStringLiteral("%1|%2|%3")
                                                  .arg(zoomText(zoom))
                                                  .arg(layout.position.x())
                                                  .arg(layout.position.y())
                                            : zoomText(zoom);
    return store().setString(scoped, text);
}

bool setAvatarLayout(const QString& agentId, const AvatarLayout& layout)
{
    if (agentId.isEmpty())
        return false;
    const QString scoped = scopedKey(avatarZoomKey(agentId));
    if (scoped.isEmpty())
        return false;
    if (!validZoom(layout.zoom)) {
        writeLog(LogWarning, Tag, "setAvatarLayout: 忽略非法 zoom=%.3f agentId=%s", layout.zoom,
                 local(agentId).constData());
        return false;
    }
    return writeAvatarLayout(scoped, layout);
}

bool setAvatarZoom(double zoom)
{
    const QString agentId = getCurrentAgentId();
    if (agentId.isEmpty())
        return false;
    if (!validZoom(zoom)) {
        writeLog(LogWarning, Tag, "setAvatarZoom: 忽略非法 zoom=%.3f agentId=%s", zoom,
                 local(agentId).constData());
        return false;
    }
    AvatarLayout layout = getAvatarLayout(agentId);
    layout.zoom = zoom;
    return setAvatarLayout(agentId, layout);
}

double getAvatarZoomComic(const QString& agentId)
{
    if (agentId.isEmpty())
        return 1.0;
    const QString scoped = scopedKey(avatarZoomComicKey(agentId));
    if (scoped.isEmpty() || !store().isAvailable() || !store().contains(scoped))
        return 1.0;
    return parsedZoom(store().getString(scoped));
}

bool setAvatarZoomComic(double zoom)
{
    const QString agentId = getCurrentAgentId();
    if (agentId.isEmpty())
        return false;
    if (!validZoom(zoom)) {
        writeLog(LogWarning, Tag, "setAvatarZoomComic: 忽略非法 zoom=%.3f agentId=%s", zoom,
                 local(agentId).constData());
        return false;
    }
    return writeText(avatarZoomComicKey(agentId), zoomText(zoom));
}

PetStyle getPetStyle()
{
    const QString scoped = petStyleKey();
    if (scoped.isEmpty() || !store().isAvailable())
        return PetStyle::Live2D;
    return store().getInt(scoped, 0) == 1 ? PetStyle::Comic : PetStyle::Live2D;
}

bool setPetStyle(PetStyle style)
{
    const QString scoped = petStyleKey();
    if (scoped.isEmpty()) {
        writeLog(LogWarning, Tag, "setPetStyle: 用户未登录或 agentId 为空，无法保存桌宠风格");
        return false;
    }
    if (!store().setInt(scoped, int(style)))
        return false;
    writeLog(LogInfo, Tag, "桌宠风格已保存: %d", int(style));
    return true;
}

QKeySequence getShortcut(lumiaro::HotkeyId action)
{
    const char* name = hotkeyName(action);
    if (!name)
        return {};
    const QString scoped = scopedKey(QString(ConfigKeys::Hotkey).arg(QLatin1String(name)));
    if (!scoped.isEmpty() && store().isAvailable() && store().contains(scoped)) {
        const QString text = store().getString(scoped);
        if (text.isEmpty())
            return {};
        const QKeySequence sequence = lumiaro::parseKeySequence(text);
        if (sequence.isEmpty()) {
            writeLog(LogWarning, Tag,
                     "getShortcut: 配置值无法解析 action_id=%d value=\"%s\"，视作解绑", int(action),
                     local(text).constData());
        }
        return sequence;
    }
    return lumiaro::parseKeySequence(QLatin1String(hotkeyDefault(action)));
}

bool setShortcut(lumiaro::HotkeyId action, const QKeySequence& sequence)
{
    const char* name = hotkeyName(action);
    if (!name) {
        writeLog(LogWarning, Tag, "setShortcut: 非法 action_id=%d", int(action));
        return false;
    }
    const QString scoped = scopedKey(QString(ConfigKeys::Hotkey).arg(QLatin1String(name)));
    if (scoped.isEmpty()) {
        writeLog(LogWarning, Tag, "setShortcut: 用户未登录，无法保存快捷键 action_id=%d",
                 int(action));
        return false;
    }
    const QString text =
        sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::PortableText);
    if (!store().setString(scoped, text))
        return false;
    writeLog(LogInfo, Tag, "快捷键已保存 action_id=%d value=\"%s\"", int(action),
             local(text).constData());
    return true;
}

QList<lumiaro::GameMicKey> getMicKeys(const QString& gameId)
{
    const QString scoped = scopedKey(QString(ConfigKeys::GameMicKeys).arg(gameId));
    if (scoped.isEmpty() || !store().isAvailable() || !store().contains(scoped))
        return {};
    return lumiaro::fromSyncedString(store().getString(scoped).toStdString());
}

bool setMicKeys(const QString& gameId, const QList<lumiaro::GameMicKey>& keys)
{
    const QString scoped = scopedKey(QString(ConfigKeys::GameMicKeys).arg(gameId));
    if (scoped.isEmpty()) {
        writeLog(LogWarning, Tag, "setMicKeys: 用户未登录，无法保存开麦键 gameId=%s",
                 local(gameId).constData());
        return false;
    }
    const std::string text = lumiaro::toSyncedString(keys);
    if (!store().setString(scoped, QString::fromStdString(text)))
        return false;
    writeLog(LogInfo, Tag, "开麦键已保存 gameId=%s value=\"%s\"", local(gameId).constData(),
             local(QString::fromStdString(text)).constData());
    return true;
}

QString getLastLauncherId(const QString& gameId)
{
    const QString scoped = scopedKey(QString(ConfigKeys::GameLastLauncher).arg(gameId));
    if (scoped.isEmpty() || !store().isAvailable())
        return {};
    return store().getString(scoped);
}

bool setLastLauncherId(const QString& gameId, const QString& launcherId)
{
    if (!writeText(QString(ConfigKeys::GameLastLauncher).arg(gameId), launcherId,
                   "setLastLauncherId: 用户未登录，无法保存启动器选择"))
        return false;
    writeLog(LogInfo, Tag, "启动器选择已保存: gameId=%s, launcherId=%s", local(gameId).constData(),
             local(launcherId).constData());
    return true;
}

QByteArray getSkinMaterialBytes(const QString& agentId)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinMaterialField);
    if (scoped.isEmpty() || !store().isAvailable())
        return {};
    return store().getBytes(scoped);
}

bool setSkinMaterialBytes(const QString& agentId, const QByteArray& material)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinMaterialField);
    if (scoped.isEmpty()) {
        writeLog(LogWarning, Tag,
                 "setSkinMaterialBytes: 用户未登录，无法保存当前生效皮肤 (agentId=%s)",
                 local(agentId).constData());
        return false;
    }
    return store().setBytes(scoped, material);
}

qint64 getSkinExpireMs(const QString& agentId)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinExpireMsField);
    if (scoped.isEmpty() || !store().isAvailable())
        return 0;
    return store().getInt64(scoped);
}

bool setSkinExpireMs(const QString& agentId, qint64 msSinceEpoch)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinExpireMsField);
    return !scoped.isEmpty() && store().setInt64(scoped, msSinceEpoch);
}

int getSkinExpireSource(const QString& agentId)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinExpireSourceField);
    if (scoped.isEmpty() || !store().isAvailable())
        return 0;
    return store().getInt(scoped, 0);
}

bool setSkinExpireSource(const QString& agentId, int source)
{
    const QString scoped = skinKey(agentId, ConfigKeys::SkinExpireSourceField);
    return !scoped.isEmpty() && store().setInt(scoped, source);
}

namespace {

bool markShown(const QString& key, const char* refusal, const char* success)
{
    const QString scoped = keyForWrite(key, refusal);
    if (scoped.isEmpty() || !store().setBool(scoped, true))
        return false;
    if (success)
        writeLog(LogInfo, Tag, "%s", success);
    return true;
}

}

bool isNoviceTutorialShown()
{
    return readBool(ConfigKeys::NoviceTutorialShown, false);
}

bool setNoviceTutorialShown()
{
    return markShown(ConfigKeys::NoviceTutorialShown,
                     "setNoviceTutorialShown: 用户未登录，无法保存新手引导状态",
                     "新手引导蒙版已标记为已展示");
}

bool isTutorialCarouselShown()
{
    return readBool(ConfigKeys::TutorialCarouselShown, false);
}

bool setTutorialCarouselShown()
{
    return markShown(ConfigKeys::TutorialCarouselShown,
                     "setTutorialCarouselShown: 用户未登录，无法保存轮播引导展示状态",
                     "新手轮播引导展示状态已记录: shown=true");
}

bool isPassportShown()
{
    return readBool(ConfigKeys::PassportShown, false);
}

bool setPassportShown()
{
    return markShown(ConfigKeys::PassportShown,
                     "setPassportShown: 用户未登录，无法保存通行证引导展示状态",
                     "通行证引导展示状态已记录: shown=true");
}

bool isPromotionVideoPlayed()
{
    return readBool(ConfigKeys::PromotionVideoPlayed, false);
}

bool setPromotionVideoPlayed()
{
    return markShown(ConfigKeys::PromotionVideoPlayed,
                     "setPromotionVideoPlayed: 用户未登录，无法保存 PV 播放状态",
                     "PV 宣传视频播放状态已记录: played=true");
}

bool isInspirationToastShown()
{
    return readBool(ConfigKeys::InspirationToastShown, false);
}

bool setInspirationToastShown()
{
    return markShown(ConfigKeys::InspirationToastShown, nullptr, nullptr);
}

bool isAddFriendGuideShown(const QString& agentId)
{
    return readBool(QString(ConfigKeys::AddFriendGuideShown).arg(agentId), false);
}

bool setAddFriendGuideShown(const QString& agentId)
{
    const QString scoped = scopedKey(QString(ConfigKeys::AddFriendGuideShown).arg(agentId));
    if (scoped.isEmpty()) {
        writeLog(LogWarning, Tag, "setAddFriendGuideShown: 用户未登录，无法保存引导状态 agentId=%s",
                 local(agentId).constData());
        return false;
    }
    if (!store().setBool(scoped, true))
        return false;
    writeLog(LogInfo, Tag, "添加好友引导已标记为已显示: agentId=%s", local(agentId).constData());
    return true;
}

QByteArray getMembershipGoodsCache()
{
    return readBytes(ConfigKeys::MembershipGoodsCache);
}

bool setMembershipGoodsCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::MembershipGoodsCache, reply,
                      "setMembershipGoodsCache: 用户未登录，无法保存会员中心卡片缓存");
}

QByteArray getMembershipBannerCache()
{
    return readBytes(ConfigKeys::MembershipBannerCache);
}

bool setMembershipBannerCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::MembershipBannerCache, reply,
                      "setMembershipBannerCache: 用户未登录，无法保存会员中心运营位缓存");
}

QByteArray getEnergyExchangeGoodsCache()
{
    return readBytes(ConfigKeys::EnergyExchangeGoodsCache);
}

bool setEnergyExchangeGoodsCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::EnergyExchangeGoodsCache, reply,
                      "setEnergyExchangeGoodsCache: 用户未登录，无法保存能量兑换页缓存");
}

QByteArray getEnergyExchangeRatiosCache()
{
    return readBytes(ConfigKeys::EnergyExchangeRatiosCache);
}

bool setEnergyExchangeRatiosCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::EnergyExchangeRatiosCache, reply,
                      "setEnergyExchangeRatiosCache: 用户未登录，无法保存能量兑换页缓存");
}

QByteArray getCoinPurchaseCache()
{
    return readBytes(ConfigKeys::CoinPurchaseCache);
}

bool setCoinPurchaseCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::CoinPurchaseCache, reply,
                      "setCoinPurchaseCache: 用户未登录，无法保存星币购买页缓存");
}

QByteArray getSiteMsgListCache()
{
    return readBytes(ConfigKeys::SiteMsgListCache);
}

bool setSiteMsgListCache(const QByteArray& reply)
{
    return writeBytes(ConfigKeys::SiteMsgListCache, reply,
                      "setSiteMsgListCache: 用户未登录，无法保存站内信列表缓存");
}

}
