"""The colours the screens' widgets paint and style with that the art does not draw: each named for
its use, so that one use keeps one value wherever it shows."""

from palette import hex_colour


def sheet_alpha(fraction):
    """The opacity a style sheet reads from a fraction: it drops what lies below a whole step."""
    return int(fraction * 255)


def sheet_rgba(red, green, blue, fraction):
    return (red, green, blue, sheet_alpha(fraction))


# The guides.
GUIDE_SPOTLIGHT_DIM = (0, 0, 0, 160)
GUIDE_SPOTLIGHT_RIM = hex_colour("#FFDEAC")

# The room scene.
ROOM_PASSPORT_MASK = (0, 0, 0, 150)
# What its QML paints: the cover over the scene until it is drawn, the computer's screen, the
# badges that change a picture for one visit, the user's rights card, and the tools and the
# diagnostics of a debug build.
ROOM_SCENE_COVER = hex_colour("#14141E")
ROOM_DESKTOP_SCREEN = hex_colour("#101018")
ROOM_UPLOAD_BADGE = hex_colour("#3A3A5A")
ROOM_UPLOAD_BADGE_HOVER = hex_colour("#5A5A7A")
ROOM_UPLOAD_BADGE_RIM = hex_colour("#8A8AAA")
ROOM_UPLOAD_BADGE_MARK = hex_colour("#FFFFFF")
ROOM_CARD_NAME = hex_colour("#FFFFFF")
ROOM_CARD_EXPIRY = hex_colour("#FFDFAC")
ROOM_CARD_TEXT_OUTLINE = (0, 0, 0, 0x40)
# Three quarters opaque, which the scene graph draws with 191 of 255.
ROOM_DEBUG_PANEL = (0, 0, 0, 191)
ROOM_DEBUG_LABEL = hex_colour("#BBBBBB")
ROOM_DEBUG_TEXT = hex_colour("#FFFFFF")
ROOM_DEBUG_CHIP = hex_colour("#3A3A5A")
ROOM_DEBUG_CHIP_RIM = hex_colour("#5A5A7A")
ROOM_DIAGNOSTICS_BG = (0, 0, 0, 0xB0)
ROOM_DIAGNOSTICS_TEXT = hex_colour("#66FF66")

# The QML scenes' rounded corners: a mask that keeps what lies under its opaque shape.
SCENE_CORNER_MASK = hex_colour("#FFFFFF")

# The cards of skins that the program makes itself.
SKIN_PLACEHOLDER_START = hex_colour("#F8E8F0")
SKIN_PLACEHOLDER_END = hex_colour("#EDE0F8")

# The replay tool of the game vision.
REPLAY_PANEL_BG = hex_colour("#F7F3EC")
REPLAY_BUTTON_BG = hex_colour("#FFDCA3")
REPLAY_BUTTON_HOVER_BG = hex_colour("#FFC260")
REPLAY_BUTTON_DISABLED_BG = hex_colour("#E8E0D4")
BUTTON_DISABLED_TEXT = hex_colour("#AAAAAA")
REPLAY_CLOSE_PRESSED_BG = (0, 0, 0, 31)
REPLAY_SCROLL_HANDLE = (0, 0, 0, 46)

# The mailbox.
MAILBOX_PANEL_TOP = (163, 152, 133, 179)
MAILBOX_PANEL_BOTTOM = (180, 167, 146, 179)
MAILBOX_PANEL_RIM = (255, 255, 255, 102)
MAILBOX_PANEL_SHADOW = (0, 0, 0, 64)
MAILBOX_PAPER_EDGE = (226, 207, 189, 242)
MAILBOX_PAPER_MIDDLE = (238, 219, 202, 242)
MAILBOX_PAPER_LIGHT = (254, 221, 189, 242)
MAILBOX_PAPER_SHADOW = (0, 0, 0, 26)
MAILBOX_STATE_TEXT = (129, 129, 129, 255)
MAILBOX_TITLE = hex_colour("#EBE4DE")
MAILBOX_DIVIDER = (0, 0, 0, 38)
MAILBOX_HEADING = hex_colour("#6B5B42")
MAILBOX_SELECTED_PREVIEW = (255, 255, 255, 204)
MAILBOX_ROW_RIM = (0, 0, 0, 20)
MAILBOX_REWARD_TILE = hex_colour("#D1BEAF")
MAILBOX_REWARD_RULE = hex_colour("#C1A182")
MAILBOX_REWARD_RIM = (0, 0, 0, 26)

# A count or dot of what is unread.
UNREAD_MARK = hex_colour("#FF3C22")

# The floating ball and its chat.
BALL_INPUT_BG = (255, 255, 255, 26)
BALL_INPUT_FOCUS_RIM = (255, 255, 255, 26)
BALL_INPUT_TEXT = (255, 255, 255, 200)
BALL_SEND_HOVER_BG = (255, 255, 255, 30)

# The ball's mini menu and its pop-ups.
MINI_MENU_FILL = (0, 0, 0, 204)
MINI_MENU_OUTLINE = (255, 255, 255, 26)
MINI_MENU_SEPARATOR = (255, 255, 255, 77)
MINI_MENU_HIGHLIGHT = (255, 255, 255, 51)
MINI_MENU_CHOSEN = hex_colour("#22C55E")
MINI_MENU_UNCHOSEN_RIM = (255, 255, 255, 153)
PLAY_BUTTON_TOP = hex_colour("#FFA01A")
PLAY_BUTTON_BOTTOM = hex_colour("#F0AF54")
PLAY_BUTTON_HOVER_TOP = hex_colour("#FFB248")
PLAY_BUTTON_HOVER_BOTTOM = hex_colour("#F3BF76")

# The desktop notification card.
NOTICE_CLOSE_HOVER_BG = sheet_rgba(255, 255, 255, 0.18)
NOTICE_CLOSE_PRESSED_BG = sheet_rgba(255, 255, 255, 0.28)
NOTICE_CANCEL_START = hex_colour("#D3CCC0")
NOTICE_CANCEL_END = hex_colour("#F1EFEB")
NOTICE_CONFIRM_START = hex_colour("#FFE17E")
NOTICE_CONFIRM_END = hex_colour("#FFBB96")

# The tray's menu and its message preview.
TRAY_MENU_BG = hex_colour("#333333")
TRAY_MENU_SELECTED_BG = (255, 255, 255, 51)
TRAY_PREVIEW_BG = (251, 248, 243, 255)
TRAY_PREVIEW_AVATAR_PLACEHOLDER = (230, 224, 216, 255)
TRAY_PREVIEW_CARD_HOVER_BG = (0, 0, 0, 13)
TRAY_PREVIEW_LINK = hex_colour("#C68721")
TRAY_PREVIEW_DIVIDER = (0, 0, 0, 20)

# A scroll bar's handle over light paper, and a deeper one.
SCROLL_HANDLE = sheet_rgba(0, 0, 0, 0.15)
SCROLL_HANDLE_DEEP = sheet_rgba(0, 0, 0, 0.18)

# The selection in a text field over a dark ground.
DARK_FIELD_SELECTION = (255, 255, 255, 60)

# What a list shows as chosen.
CHOSEN_ORANGE = hex_colour("#FF9D00")

# The voice changer.
VOICE_PREVIEW_PAPER_BOTTOM = (255, 244, 227, 255)
VOICE_PREVIEW_SEPARATOR = sheet_rgba(0, 0, 0, 0.08)
VOICE_PREVIEW_FLOAT_SHADOW = (0, 0, 0, 36)
VOICE_PREVIEW_CHOSEN_GLOW = (226, 153, 36, 153)
VOICE_PREVIEW_TAB_BG = sheet_rgba(255, 223, 172, 0.80)
VOICE_PREVIEW_VOLUME_BG = (255, 221, 165, 153)
VOICE_PREVIEW_SLIDER = hex_colour("#FFAD29")
VOICE_APPLY_FROM = hex_colour("#FFCC7A")
VOICE_APPLY_TO = hex_colour("#FFB53F")
VOICE_APPLY_HOVER_FROM = hex_colour("#FFD690")
VOICE_APPLY_HOVER_TO = hex_colour("#FFC255")
VOICE_APPLY_PRESSED_FROM = hex_colour("#FFC060")
VOICE_APPLY_PRESSED_TO = hex_colour("#FFA820")
VOICE_STOP_FROM = hex_colour("#FFD28A")
VOICE_STOP_TO = hex_colour("#FF8385")
VOICE_STOP_HOVER_FROM = hex_colour("#FFE0A0")
VOICE_STOP_HOVER_TO = hex_colour("#FFA0A2")
VOICE_STOP_PRESSED_FROM = hex_colour("#FFC060")
VOICE_STOP_PRESSED_TO = hex_colour("#FF6668")
VOICE_SUCCESS_PATH = hex_colour("#EF7700")
DIALOG_SHADOW = (0, 0, 0, 40)
VOICE_SUCCESS_OVERLAY = (0, 0, 0, 220)
VOICE_SUCCESS_CONFIRM_TOP = hex_colour("#FFEBCA")
VOICE_SUCCESS_CONFIRM_BOTTOM = hex_colour("#FFD187")
VOICE_SUCCESS_CONFIRM_HOVER_TOP = hex_colour("#FFF3D8")
VOICE_SUCCESS_CONFIRM_HOVER_BOTTOM = hex_colour("#FFDC9C")
VOICE_SUCCESS_CONFIRM_PRESSED_TOP = hex_colour("#F5DBB4")
VOICE_SUCCESS_CONFIRM_PRESSED_BOTTOM = hex_colour("#F0C477")

# Settings.
SETTINGS_ROW_BG = sheet_rgba(0, 0, 0, 0.04)
SETTINGS_CARD_BG = sheet_rgba(0, 0, 0, 0.03)
SETTINGS_DIVIDER = sheet_rgba(0, 0, 0, 0.10)
SETTINGS_SEPARATOR = sheet_rgba(0, 0, 0, 0.15)
SETTINGS_GREY_BUTTON_BG = sheet_rgba(0, 0, 0, 0.10)
SETTINGS_GREY_BUTTON_HOVER_BG = sheet_rgba(0, 0, 0, 0.15)
SETTINGS_LINK = hex_colour("#0080F9")
SETTINGS_LINK_HOVER_BG = sheet_rgba(0, 128, 249, 0.08)
SETTINGS_LINK_PRESSED_BG = sheet_rgba(0, 128, 249, 0.15)
SETTINGS_PAGE_SCROLL_HANDLE = sheet_rgba(0, 0, 0, 0.20)
SETTINGS_FIELD_TEXT = (0, 0, 0, 230)
SETTINGS_FIELD_PLACEHOLDER = (0, 0, 0, 90)
SETTINGS_FIELD_SELECTION = hex_colour("#FFDCA3")
SETTINGS_SAVE_BG = hex_colour("#FFDCA3")
SETTINGS_SAVE_HOVER_BG = hex_colour("#FDD698")
SETTINGS_TIPS_TEXT = hex_colour("#5E463E")
SETTINGS_DIALOG_DIVIDER = hex_colour("#E8E0D6")
SETTINGS_TAB_CURRENT_BG = hex_colour("#FFEAC8")
SETTINGS_TAB_HOVER_BG = sheet_rgba(255, 223, 172, 0.30)
SETTINGS_GENDER_RIM = (0, 0, 0, 26)
SETTINGS_GENDER_MENU_ROW_HOVER = hex_colour("#E7E7E7")
SETTINGS_DEBUG_ACTION_BG = sheet_rgba(255, 176, 122, 0.15)
SETTINGS_DEBUG_ACTION_HOVER_BG = sheet_rgba(255, 176, 122, 0.30)
SETTINGS_DEBUG_ACTION_PRESSED_BG = sheet_rgba(255, 176, 122, 0.50)
SETTINGS_DEBUG_ACTION_TEXT = hex_colour("#FF7E5F")
SETTINGS_DEBUG_ACTION_PRESSED_TEXT = hex_colour("#E86A4A")
SETTINGS_DEBUG_SHADOW = (0, 0, 0, 25)
SETTINGS_DEBUG_QUIET_TEXT = hex_colour("#AAAAAA")
SETTINGS_DEBUG_DUMP_BG = sheet_rgba(255, 255, 255, 0.55)
SETTINGS_PROFILE_GLASS = (255, 250, 242, 153)
SETTINGS_PROFILE_RADIO_RIM = hex_colour("#C9BFB5")
SETTINGS_PROFILE_SAVE_DISABLED_BG = hex_colour("#CCCCCC")
SETTINGS_PROFILE_SAVE_DISABLED_TEXT = hex_colour("#888888")
SETTINGS_SHORTCUT_CONFLICT = hex_colour("#E74C3C")
SETTINGS_SHORTCUT_KEY_BG = sheet_rgba(0, 0, 0, 0.05)
SETTINGS_SHORTCUT_KEY_RIM = sheet_rgba(0, 0, 0, 0.06)
SETTINGS_SHORTCUT_CAPTURING_RIM = hex_colour("#4A90D9")
SETTINGS_SHORTCUT_CONFLICT_BG = sheet_rgba(231, 76, 60, 0.06)

# Linking a character's account.
LINKING_CARD_SHADOW = (0, 0, 0, 23)
LINKING_DIALOG_SHADOW = (0, 0, 0, 25)
LINKING_DIVIDER = (153, 153, 153, 64)
LINKING_LINE_EDGE = (255, 223, 172, 0)
LINKING_LINE_MIDDLE = (255, 182, 63, 255)
LINKING_CODE_BUTTON_BG = sheet_rgba(255, 197, 105, 0.60)
LINKING_CODE_BUTTON_HOVER_BG = sheet_rgba(255, 197, 105, 0.85)
LINKING_CODE_BUTTON_TEXT = hex_colour("#754428")
LINKING_CODE_STRIP_EDGE = (255, 201, 114, 0)
LINKING_CODE_STRIP_MIDDLE = sheet_rgba(255, 201, 114, 0.26)
LINKING_CODE_TEXT = sheet_rgba(51, 51, 51, 0.70)
LINKING_QR_RIM = sheet_rgba(0, 0, 0, 0.10)
LINKING_STEP_CARD_BG = sheet_rgba(255, 223, 172, 0.25)
LINKING_STEP_CARD_RIM = sheet_rgba(255, 157, 0, 0.30)
LINKING_STEP_LINE = sheet_rgba(255, 157, 0, 0.60)

# The chat page's panels and cards.
CHAT_NAME_FRONT = hex_colour("#FFF4E2")
CHAT_CARD_CAPTION = hex_colour("#FCFAF4")
CHAT_CARD_CAPTION_SHADOW = (0, 0, 0, 102)
CHAT_MORE_GAMES_SHADOW = (0, 0, 0, 89)
CHAT_MORE_GAMES_TOP = hex_colour("#FFFFFF")
CHAT_MORE_GAMES_BOTTOM = hex_colour("#FDBC90")
LAUNCHER_CARD_FILL = (255, 250, 242, 204)
LAUNCHER_CARD_SHADOW = (0, 0, 0, 38)
LAUNCHER_ICON_PLACEHOLDER = (204, 204, 204, 255)
LAUNCHER_CANCEL_TEXT = sheet_rgba(51, 51, 51, 0.80)
LAUNCHER_CONFIRM_DISABLED_TEXT = sheet_rgba(255, 255, 255, 0.60)
MORE_GAMES_SCROLL_HANDLE_HOVER = sheet_rgba(0, 0, 0, 0.30)
MORE_GAMES_PANEL_FALLBACK = sheet_rgba(255, 250, 242, 0.98)
MORE_GAMES_TITLE_TOP = hex_colour("#82664C")
MORE_GAMES_TITLE_BOTTOM = hex_colour("#1C1610")

# Cream text over the dark panels of the wardrobe and the shop.
CREAM_TEXT = hex_colour("#FCF5E7")

# Playing along with a game.
PLAY_COUNTDOWN_SHADOW = (0, 0, 0, 102)
PLAY_AREA_CHOSEN_RIM = (255, 255, 255, 204)
PLAY_AREA_CHOSEN_FILL = (255, 255, 255, 56)
PLAY_AREA_RIM = (255, 255, 255, 128)
PLAY_SKILLS_NOTE = hex_colour("#E47825")
PLAY_STRATEGY_SEPARATOR = (255, 255, 255, 77)

# The wardrobe.
SKIN_CARD_SHADE = (0, 0, 0, 102)
SKIN_CARD_CHOSEN_RIM = hex_colour("#FFDCA3")
SKIN_CARD_RIM = (255, 255, 255, 128)
SKIN_CARD_GOLD_TOP = hex_colour("#FFEBCC")
SKIN_CARD_GOLD_BOTTOM = hex_colour("#FFD590")
SKIN_CARD_BADGE_BG = (0, 0, 0, 153)
SKIN_BUTTON_OFF_TEXT = (255, 255, 255, 153)
SCROLL_HANDLE_HOVER = sheet_rgba(0, 0, 0, 0.25)

# The shop: coins, energy, records and membership.
SHOP_BALANCE_BUBBLE_RIM = (255, 255, 255, 127)
SHOP_BUBBLE_TEXT = sheet_rgba(255, 255, 255, 0.80)
SHOP_DARK_SCROLL_HANDLE = sheet_rgba(255, 255, 255, 0.45)
SHOP_DARK_SCROLL_HANDLE_HOVER = sheet_rgba(255, 255, 255, 0.65)
SHOP_NOTICE_BAR_BG = sheet_rgba(255, 255, 255, 0.04)
SHOP_RECORD_HEADER_BG = sheet_rgba(255, 157, 0, 0.10)
SHOP_RECORD_HEADING = hex_colour("#6B4912")
SHOP_RECORD_ROW_RULE = sheet_rgba(153, 153, 153, 0.30)
SHOP_RECORD_DIVIDER = sheet_rgba(153, 153, 153, 0.50)
SHOP_RECORD_PANEL_BG = sheet_rgba(255, 250, 242, 0.90)
SHOP_ENERGY_SEPARATOR = sheet_rgba(255, 255, 255, 0.40)
SHOP_GOLD_TEXT = hex_colour("#FFDFAB")
SHOP_CONFIRM_TEXT = (255, 255, 255, 0xCC)
SHOP_AMOUNT_PLACEHOLDER = sheet_rgba(255, 238, 235, 0.40)
SHOP_AMOUNT_TEXT = hex_colour("#FFEEEB")
SHOP_QUICK_TEXT = sheet_rgba(255, 255, 255, 0.80)
SHOP_CONFIRM_BAR_BG = sheet_rgba(135, 104, 90, 0.35)
SHOP_CHIP_TEXT = sheet_rgba(255, 255, 255, 0.90)
SHOP_COIN_CARD_LIGHT = hex_colour("#FFF7F2")
SHOP_COIN_CARD_PRICE = (117, 91, 76, 255)
SHOP_TOKEN_PANEL_BG = sheet_rgba(255, 250, 242, 1)
SHOP_TOKEN_HEADER_TEXT = (102, 102, 102, 255)
SHOP_TOKEN_DETAIL_LINK = hex_colour("#FFDFAC")
MEMBERSHIP_BENEFIT_SCROLL_HANDLE = sheet_rgba(255, 255, 255, 0.4)
MEMBERSHIP_CURRENT_DOT = (142, 105, 89, 153)
MEMBERSHIP_OTHER_DOT = (255, 255, 255, 128)
MEMBERSHIP_NAME_GLOW = (255, 220, 163, 255)
MEMBERSHIP_LEVEL_TEXT = hex_colour("#F4DBC8")
MEMBERSHIP_LIST_FIRST = (160, 123, 99, 26)
MEMBERSHIP_LIST_SECOND = (152, 118, 95, 102)
MEMBERSHIP_PRICE_TOP = (117, 68, 40, 255)
MEMBERSHIP_PRICE_BOTTOM = (184, 87, 30, 255)
MEMBERSHIP_CARD_TITLE = hex_colour("#6B3012")
MEMBERSHIP_CARD_VALIDITY = (107, 48, 18, 153)
MEMBERSHIP_CARD_AVERAGE = (107, 48, 18, 102)
MEMBERSHIP_WINDOW_BACKDROP = hex_colour("#1A1A24")
SHOP_TOKEN_ROW_DIVIDER = sheet_rgba(0, 0, 0, 0.15)
