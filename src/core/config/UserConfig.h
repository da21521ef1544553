#pragma once

#include "core/config/GameMicKey.h"
#include "core/config/HotkeyId.h"

#include <QByteArray>
#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

/// The settings of the signed-in user, callable from any thread.
///
/// While nobody is signed in, getters answer their defaults and setters refuse. A setter answers
/// whether the value was stored.
namespace UserConfig {

enum class PetStyle { Live2D = 0, Comic = 1 };

/// Where the float ball shows an agent's avatar.
struct AvatarLayout {
    double zoom = 1.0;
    QPoint position;
    bool hasPosition = false;

    friend bool operator==(const AvatarLayout&, const AvatarLayout&) = default;
};

/// Chooses whose settings are seen; empty for nobody. The session calls it when its user changes.
void setUserId(const QString& userId);
QString userId();

/// `key` as it stands in the per-user store; empty, with a warning, while nobody is signed in.
QString scopedKey(const QString& key);
/// The scoped key of one field of an agent's skin.
QString skinKey(const QString& agentId, const QString& field);
/// The scoped key of the current agent's pet style.
QString petStyleKey();
/// These two are not yet scoped.
QString avatarZoomKey(const QString& agentId);
QString avatarZoomComicKey(const QString& agentId);

QString getCurrentAgentId();
/// Once stored, `UserConfigNotifier::currentAgentIdChanged` is emitted.
bool setCurrentAgentId(const QString& agentId);
/// Forgets the current agent of every user, signed in or not.
void removeAllCurrentAgentId();

// Switches and levels

/// True by default, but false while nobody is signed in.
bool isAutoGameModeEnabled();
bool setAutoGameModeEnabled(bool enabled);
bool isFloatWindowVisible();
bool setFloatWindowVisible(bool visible);
bool isFloatWindowMinimized();
bool setFloatWindowMinimized(bool minimized);
bool isSkinDesktopSyncEnabled();
bool setSkinDesktopSyncEnabled(bool enabled);
/// True by default.
bool isRandomSkinEnabled();
bool setRandomSkinEnabled(bool enabled);
/// True by default.
bool isSpeakerEnabled();
bool setSpeakerEnabled(bool enabled);
bool isAutoPlayTts();
bool setAutoPlayTts(bool enabled);
/// From 0 to 100, 80 by default. The setter clamps.
int getBotVoiceVolume();
bool setBotVoiceVolume(int volume);
int getScreenRecordStatus();
bool setScreenRecordStatus(int status);

// Placement; `ok` tells whether a valid value was stored.

QPoint getGameStrategyWidgetPos(bool* ok = nullptr);
bool setGameStrategyWidgetPos(QPoint position);
QSize getGameStrategyWidgetSize(bool* ok = nullptr);
bool setGameStrategyWidgetSize(QSize size);
bool setGameStrategyWidgetScreen(const QString& screenName);
/// Kept for each current agent, and once more for none.
QPoint getFloatMiniMenuPos(bool* ok = nullptr);
bool setFloatMiniMenuPos(QPoint position);

// The avatar. Setters without an agent id work on the current agent; all refuse a zoom that is
// not above 0.

AvatarLayout getAvatarLayout(const QString& agentId);
bool setAvatarLayout(const QString& agentId, const AvatarLayout& layout);
/// Writes under a key that is already scoped; a zoom that is not above 0 is written as 1.
bool writeAvatarLayout(const QString& scopedKey, const AvatarLayout& layout);
/// Keeps the stored position.
bool setAvatarZoom(double zoom);
double getAvatarZoomComic(const QString& agentId);
bool setAvatarZoomComic(double zoom);
PetStyle getPetStyle();
bool setPetStyle(PetStyle style);

// Hotkeys and games

/// The action's default key until one is set; empty when the user has unbound it.
QKeySequence getShortcut(lumiaro::HotkeyId action);
bool setShortcut(lumiaro::HotkeyId action, const QKeySequence& sequence);
QList<lumiaro::GameMicKey> getMicKeys(const QString& gameId);
bool setMicKeys(const QString& gameId, const QList<lumiaro::GameMicKey>& keys);
QString getLastLauncherId(const QString& gameId);
bool setLastLauncherId(const QString& gameId, const QString& launcherId);

// The skin in effect

/// A serialised `AgentSkinMaterial`.
QByteArray getSkinMaterialBytes(const QString& agentId);
bool setSkinMaterialBytes(const QString& agentId, const QByteArray& material);
qint64 getSkinExpireMs(const QString& agentId);
bool setSkinExpireMs(const QString& agentId, qint64 msSinceEpoch);
int getSkinExpireSource(const QString& agentId);
bool setSkinExpireSource(const QString& agentId, int source);

// Things that happen once

bool isNoviceTutorialShown();
bool setNoviceTutorialShown();
bool isTutorialCarouselShown();
bool setTutorialCarouselShown();
bool isPassportShown();
bool setPassportShown();
bool isPromotionVideoPlayed();
bool setPromotionVideoPlayed();
bool isInspirationToastShown();
bool setInspirationToastShown();
bool isAddFriendGuideShown(const QString& agentId);
bool setAddFriendGuideShown(const QString& agentId);

// Serialised replies, shown until the server has answered

QByteArray getMembershipGoodsCache();
bool setMembershipGoodsCache(const QByteArray& reply);
QByteArray getMembershipBannerCache();
bool setMembershipBannerCache(const QByteArray& reply);
QByteArray getEnergyExchangeGoodsCache();
bool setEnergyExchangeGoodsCache(const QByteArray& reply);
QByteArray getEnergyExchangeRatiosCache();
bool setEnergyExchangeRatiosCache(const QByteArray& reply);
QByteArray getCoinPurchaseCache();
bool setCoinPurchaseCache(const QByteArray& reply);
QByteArray getSiteMsgListCache();
bool setSiteMsgListCache(const QByteArray& reply);

}
