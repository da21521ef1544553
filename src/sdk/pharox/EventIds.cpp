/*
 * Turns the numeric ids of pages, elements, report parameters and launch triggers into the strings
 * that go out in analytics events. Four constant tables pair numbers with names; the typed
 * functions cast an enum value to its number and look it up in the matching table through idName.
 * A number without a row gives an empty string, not null, so the result can go straight into a
 * std::string. The table functions hand out views of the same arrays for code that walks the rows.
 * Nothing here changes at run time, so the calls need no lock and no order.
 */
#include "sdk/pharox/EventIds.h"

namespace {

// Row 0 has an empty name, so an event with page 0 has no page part in its code: buildEventCode
// skips empty parts. A new page needs a row here, or its name comes out empty.
constexpr IdName kPageIds[] = {
    {0, ""},
    {1, "install_page"},
    {2, "uninstall_page"},
    {3, "login_page"},
    {4, "setting_page"},
    {5, "bot_choose_page"},
    {6, "bot_info_detail_page"},
    {7, "bot_chat_page"},
    {8, "dialog_detail_page"},
    {9, "screen_authorization_page"},
    {10, "feedback_page"},
    {11, "floating_state"},
    {12, "voice_changer_page"},
    {13, "push_page"},
    {14, "wardrobe_page"},
    {15, "subscription_page"},
    {16, "recharge_window"},
    {17, "exchange_panel"},
    {18, "order_detail_panel"},
    {19, "new_user_guide_page"},
    {20, "battle_pass_card"},
    {21, "home_page"},
    {22, "app_update"},
    {23, "email_window"},
};

// The strings go into event codes and the journal exactly as spelled here, so editing one renames
// the event for whatever reads them. A name may occur in two tables: "exchange_panel" is element
// 68 here and page 17 above.
constexpr IdName kElementIds[] = {
    {0, ""},
    {1, "app"},
    {2, "game"},
    {3, "install_btn"},
    {4, "reinstall_btn"},
    {5, "install"},
    {6, "cancel_uninstall"},
    {7, "uninstall_btn"},
    {8, "uninstall_reason_btn"},
    {9, "uninstall"},
    {10, "login"},
    {11, "yq"},
    {12, "auto_start_btn"},
    {13, "auto_play_tts_btn"},
    {14, "teenager_btn"},
    {15, "auto_gamewith_btn"},
    {16, "logout"},
    {17, "floating_win_btn"},
    {18, "screen_permission_btn"},
    {19, "shortcuts_modify_btn"},
    {20, "mic_on_btn"},
    {21, "choose_btn"},
    {22, "bot_change_btn"},
    {23, "function_card"},
    {24, "function_btn"},
    {25, "card_item"},
    {26, "game_card"},
    {27, "game_btn"},
    {28, "with_game_btn"},
    {29, "voice_btn"},
    {30, "chat_feedback_bubble"},
    {31, "chat_like_btn"},
    {32, "chat_dislike_btn"},
    {33, "dialog_open_btn"},
    {34, "back_main_page"},
    {35, "agree_btn"},
    {36, "refuse_btn"},
    {37, "feedback_submit_btn"},
    {38, "floating_ball"},
    {39, "skill_card"},
    {40, "shortcuts_btn"},
    {41, "timbre_item"},
    {42, "start_timbre"},
    {43, "end_timbre"},
    {44, "audio_preview_btn"},
    {45, "bot_info_detail_btn"},
    {46, "tool_card"},
    {47, "verbal_avatar_btn"},
    {48, "add_friend_btn"},
    {49, "add_friend_window"},
    {50, "add_friend_password"},
    {51, "start_app_btn"},
    {52, "change_tab"},
    {53, "fixed_tab"},
    {54, "wallpaper_btn"},
    {55, "skin"},
    {56, "preview_btn"},
    {57, "active_btn"},
    {58, "buy_btn"},
    {59, "order_detail_btn"},
    {60, "starcoin_num_btn"},
    {61, "energy_num_btn"},
    {62, "base_benefit_list"},
    {63, "vip_benefit_list"},
    {64, "sku"},
    {65, "pay_btn"},
    {66, "banner"},
    {67, "consume_rule_panel"},
    {68, "exchange_panel"},
    {69, "quick_select_btn"},
    {70, "exchange_btn"},
    {71, "exchange_window"},
    {72, "exchange_submit_btn"},
    {73, "buy_tab"},
    {74, "cost_tab"},
    {75, "energy_limit_entry"},
    {76, "limit_guide_card"},
    {77, "to_subscription_btn"},
    {78, "teaser_trailer"},
    {79, "skip_btn"},
    {80, "newuser_tutorial_module"},
    {81, "next_btn"},
    {82, "pre_btn"},
    {83, "space_Contniue_btn"},
    {84, "Contniue"},
    {85, "submit_btn"},
    {86, "home_btn"},
    {87, "desktop_pet_window"},
    {88, "desktop_pet"},
    {89, "desktop_pet_display"},
    {90, "hover_btn"},
    {91, "setting_btn"},
    {92, "feedback_btn"},
    {93, "force_update_window"},
    {94, "force_update_install_btn"},
    {95, "optional_update_window"},
    {96, "optional_update_install_btn"},
    {97, "optional_update_cancel_btn"},
    {98, "optional_update_toast"},
    {99, "optional_update_toast_install_btn"},
    {100, "optional_update_toast_cancel_btn"},
    {101, "setting_page_check_update_btn"},
    {102, "lastest_version_window"},
    {103, "pic_copy_btn"},
    {104, "pic_save_btn"},
    {105, "email_btn"},
    {106, "email_item"},
    {107, "receive_btn"},
    {108, "redirect_btn"},
    {109, "confirm_btn"},
    {110, "cancel_btn"},
};

// These become keys of the parameter map, so two rows with one name would overwrite each other's
// value there. "event_code", "event_name", "pgid" and "eid" are not among them; reportPharoxEvent
// sets those by literal key.
constexpr IdName kReportParamKeys[] = {
    {0, ""},
    {1, "game_id"},
    {2, "key"},
    {3, "is_screen_authorized"},
    {4, "gamein_method"},
    {5, "gameout_method"},
    {6, "uninstall_reason"},
    {7, "btn_status"},
    {8, "shortcuts_modify_info"},
    {9, "mic_on_key"},
    {10, "bot_id"},
    {11, "bot_name"},
    {12, "item_id"},
    {13, "chat_room_id"},
    {14, "feedback_content"},
    {15, "tag"},
    {16, "timbre_id"},
    {17, "sku_id"},
    {18, "change_btn_staus"},
    {19, "wallpaper_status_btn"},
    {20, "starcoin_num"},
    {21, "energy_num"},
    {22, "trace_id"},
    {23, "scene_id"},
    {24, "from_id"},
    {25, "user_status"},
    {26, "user_expire_date"},
    {27, "page_session"},
    {28, "game_sessionid"},
    {29, "pos"},
    {30, "material_id"},
    {31, "rule_id"},
    {32, "consume_scene"},
    {33, "skin_id"},
    {34, "skin_info"},
    {35, "skin_type"},
    {36, "skin_status"},
    {37, "skin_name"},
    {38, "skin_summary"},
    {39, "pos_id"},
    {40, "submit_type"},
    {41, "user_info"},
    {42, "name"},
    {43, "gender"},
    {44, "button_id"},
    {45, "desktop_pet_id"},
    {46, "channel_id"},
    {47, "pic_scene"},
    {48, "email_id"},
    {49, "is_red_point"},
    {50, "url"},
    {51, "push_msg_type"},
    {52, "is_success"},
    {53, "duration"},
    {54, "error"},
    {55, "filename"},
    {56, "filesize"},
    {57, "trigger"},
    {58, "entrance_id"},
    {59, "installed_games"},
};

// Unlike in the other tables, row 0 has a name, so trigger 0 is reported as "unknown" and not as
// an empty value.
constexpr IdName kHotLaunchTriggers[] = {
    {0, "unknown"},
    {1, "second_instance"},
    {2, "tray_menu"},
    {3, "tray_double_click"},
    {4, "tray_push"},
    {5, "push_card"},
    {6, "float_double_click"},
    {7, "float_ball"},
    {8, "window_restore"},
};

}

// The view points at an array of static storage, so it stays valid for the whole run and the
// caller owns nothing.
std::span<const IdName> pageIdTable()
{
    return kPageIds;
}

std::span<const IdName> elementIdTable()
{
    return kElementIds;
}

std::span<const IdName> reportParamKeyTable()
{
    return kReportParamKeys;
}

std::span<const IdName> hotLaunchTriggerTable()
{
    return kHotLaunchTriggers;
}

// Compares the ids and not the positions, so a table needs no order and may have gaps; of two rows
// with one id the first wins. In the page table 7 gives "bot_chat_page", and 24, past the last
// row, gives "".
const char* idName(std::span<const IdName> table, std::int32_t id)
{
    for (const IdName& row : table) {
        if (row.id == id)
            return row.name;
    }
    // Callers use the result without a null check, setUnlessEmpty even as a map key, so a miss
    // must still give a string.
    return "";
}

const char* pageName(PageId page)
{
    return idName(kPageIds, static_cast<std::int32_t>(page));
}

const char* elementName(ElementId element)
{
    return idName(kElementIds, static_cast<std::int32_t>(element));
}

const char* paramKeyName(ReportParamKey key)
{
    return idName(kReportParamKeys, static_cast<std::int32_t>(key));
}

// A number without a row gives "", which differs from the "unknown" of trigger 0.
const char* hotLaunchTriggerName(HotLaunchTrigger trigger)
{
    return idName(kHotLaunchTriggers, static_cast<std::int32_t>(trigger));
}
