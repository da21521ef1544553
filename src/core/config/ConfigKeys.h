#pragma once

#include <QLatin1StringView>

/// The names under which settings are stored. They are a persistent format: never rename one.
/// A name with "%1" is a template for `arg()`.
namespace ConfigKeys {

using Key = QLatin1StringView;

// In the global store.
inline constexpr Key Environment{"Environment/Value"};
inline constexpr Key AccessToken{"Auth/accessToken"};
inline constexpr Key RefreshToken{"Auth/refreshToken"};
inline constexpr Key AccessTokenExpiry{"Auth/accessTokenExpiry"};
inline constexpr Key RefreshTokenExpiry{"Auth/refreshTokenExpiry"};
inline constexpr Key UserInfo{"Auth/userInfo"};
inline constexpr Key RememberMe{"Login/rememberMe"};
inline constexpr Key RoomSceneDebugTools{"RoomScene/DebugToolsEnabled"};
inline constexpr Key RoomSceneDebugParam{"RoomScene/Debug/%1"}; ///< parameter name
inline constexpr Key MainWindowWidth{"MainWindow/Width"};
inline constexpr Key MainWindowHeight{"MainWindow/Height"};
inline constexpr Key RecognitionBundles{"Recognition/bundles/%1"}; ///< game id

// In the per-user store, behind `UserConfig::scopedKey`.
inline constexpr Key CurrentAgentId{"currentAgentId"};
inline constexpr Key AutoGameMode{"autoGameModeEnabled"};
inline constexpr Key FloatWindowVisible{"floatWindowVisible"};
inline constexpr Key FloatWindowMinimized{"floatWindowMinimized"};
inline constexpr Key SkinDesktopSync{"skinDesktopSyncEnabled"};
inline constexpr Key RandomSkin{"randomSkinEnabled"};
inline constexpr Key Speaker{"speakerEnabled"};
inline constexpr Key AutoPlayTts{"autoPlayTts"};
inline constexpr Key BotVoiceVolume{"botVoiceVolume"};
inline constexpr Key ScreenRecordPermission{"permission_screen_record"};
inline constexpr Key GameStrategyWidgetPos{"gameStrategyWidgetPos"};
inline constexpr Key GameStrategyWidgetSize{"gameStrategyWidgetSize"};
inline constexpr Key GameStrategyWidgetScreen{"gameStrategyWidgetScreen"};
inline constexpr Key FloatMiniMenuPos{"FloatMiniMenuPos/%1"}; ///< agent id
inline constexpr Key Hotkey{"Hotkey/%1"}; ///< action name
inline constexpr Key GameMicKeys{"game.mic_key.%1"}; ///< game id
inline constexpr Key GameLastLauncher{"game.last_launcher.%1"}; ///< game id
inline constexpr Key AvatarZoom{"AvatarZoom/%1"}; ///< agent id
inline constexpr Key AvatarZoomComic{"AvatarZoomComic/%1"}; ///< agent id
inline constexpr Key PetStyle{"PetStyle/%1"}; ///< agent id
inline constexpr Key Skin{"Skin/%1/%2"}; ///< agent id, one of the three fields below
inline constexpr Key SkinMaterialField{"material"};
inline constexpr Key SkinExpireMsField{"expireMs"};
inline constexpr Key SkinExpireSourceField{"expireSource"};
inline constexpr Key NoviceTutorialShown{"NoviceTutorial/shown"};
inline constexpr Key TutorialCarouselShown{"TutorialCarousel/shown"};
inline constexpr Key PassportShown{"Passport/shown"};
inline constexpr Key PromotionVideoPlayed{"PromotionVideo/played"};
inline constexpr Key InspirationToastShown{"InspirationToast/shown"};
inline constexpr Key AddFriendGuideShown{"AddFriendGuide/shown_%1"}; ///< agent id
inline constexpr Key SettingsSyncPushed{"SettingsSync/Pushed/%1"}; ///< setting name
inline constexpr Key MembershipGoodsCache{"Commerce/MembershipGoodsCache"};
inline constexpr Key MembershipBannerCache{"Commerce/MembershipBannerCache"};
inline constexpr Key EnergyExchangeGoodsCache{"Commerce/EnergyExchangeGoodsCache"};
inline constexpr Key EnergyExchangeRatiosCache{"Commerce/EnergyExchangeRatiosCache"};
inline constexpr Key CoinPurchaseCache{"Commerce/CoinPurchaseCache"};
inline constexpr Key SiteMsgListCache{"Mailbox/SiteMsgListCache"};

}
