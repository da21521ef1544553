#pragma once

/// The keys of an agent's `materials`, and of a skin's: each module, then the materials in it.
namespace AgentMaterialKeys {

inline constexpr const char* HomePage = "home_page";
inline constexpr const char* HomePageVideo = "home_page_video";
inline constexpr const char* HomePagePic = "home_page_pic";

inline constexpr const char* BotSelectPage = "bot_select_page";
inline constexpr const char* BotSelectCardBg = "bot_select_page_card_bg";
inline constexpr const char* BotSelectCardAvatar = "bot_select_page_card_avatar";

inline constexpr const char* BotDetailPage = "bot_detail_page";
inline constexpr const char* BotDetailBg = "bot_detail_page_bg";
inline constexpr const char* BotDetailSound = "bot_detail_page_sound";
inline constexpr const char* BotDetailTopCardBg = "bot_detail_page_top_card_bg";
inline constexpr const char* BotDetailMiddleCardBg = "bot_detail_page_middle_card_bg";
inline constexpr const char* BotDetailBottomCardBg = "bot_detail_page_bottom_card_bg";

inline constexpr const char* FloatPage = "float_page";
inline constexpr const char* FloatMax = "float_max";
inline constexpr const char* FloatMin = "float_min";
inline constexpr const char* FloatLive2dFirstFrame = "float_live2d_first_frame";

/// A module whose one material has the same key.
inline constexpr const char* AgentQrCode = "agent_qr_code";

}
