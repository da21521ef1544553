"""Pictures of the shared widgets: caption strips, dialogs, toasts, toggles, loading, badges."""

import palette as P
from draw import (badge, button, caption_glyph, checkbox, icon, illustration, mascot, panel,
                  placeholder, portrait, spinner, strip, switch)
from table import states

PREFIX = "Lumiaro/resources"

GLASS = (255, 255, 255, 46)
BACK = dict(glyph="arrow_back_ios_new", colour=P.WHITE, scale=0.44)
RETRY = dict(glyph="refresh", colour=P.WHITE, scale=0.56)
FAIL = dict(glyph="broken_image", colour=P.BRAND_LIGHT, bg=(244, 240, 252, 255), scale=0.5)

PICTURES = [
    # name                            size        drawing        arguments
    # Window caption strip and its buttons.
    ("titlebar_bg.png",               (960, 72),  strip,         dict(tone="night")),
    ("titlebar_minimize.png",         (32, 32),   caption_glyph, dict(kind="minimize")),
    ("titlebar_expand.png",           (32, 32),   caption_glyph, dict(kind="maximize")),
    ("titlebar_narrow.png",           (32, 32),   caption_glyph, dict(kind="restore")),
    ("titlebar_close_white.png",      (32, 32),   caption_glyph, dict(kind="close")),
    ("titlebar_close.png",            (32, 32),   caption_glyph, dict(kind="close", colour=P.INK_SOFT)),
    # Dark marks for light panels (the records, the energy details); a light ring keeps them
    # readable over the login page's night picture too.
    ("titlebar_close_dark.png",       (32, 32),   caption_glyph, dict(kind="close", colour=P.INK_SOFT,
                                                                      halo=(255, 250, 242, 170))),
    ("titlebar_minimize_dark.png",    (32, 32),   caption_glyph, dict(kind="minimize", colour=P.INK_SOFT,
                                                                      halo=(255, 250, 242, 170))),
    # Back buttons of the page strips.
    ("icon_bot_selection_back.png",   (46, 46),   icon,          dict(BACK, bg=GLASS)),
    ("icon_bot_selection_back_hover.png", (46, 46), icon,        dict(BACK, bg="brand", state="hover")),
    ("main_back_icon.png",            (50, 50),   icon,          dict(BACK, bg=GLASS)),
    ("main_back_icon_hover.png",      (50, 50),   icon,          dict(BACK, bg="brand", state="hover")),
    # Dialogs; their buttons' words are set by the code.
    ("base_dialog_bg.png",            (550, 350), panel,         dict(tone="dusk")),
    ("base_dialog_bot.png",           (100, 100), portrait,      dict(hair="violet", bg="gold")),
    states(button, (189, 45), dict(tone="gold"),
           normal="base_dialog_confim.png", hover="base_dialog_confim_hover.png"),
    ("confirm_dialog_cancel_btn.png", (200, 54),  button,        dict(tone="light")),
    ("confirm_dialog_confirm_btn.png", (200, 54), button,        dict(tone="brand")),
    # Toasts and the badges set inline with prices.
    ("toast_main_icon.png",           (40, 40),   mascot,        dict(backdrop="circle")),
    ("icon_membership_coin_badge.png", (36, 36),  badge,         dict(kind="coin")),
    ("icon_membership_token_badge.png", (36, 36), badge,         dict(kind="token")),
    ("icon_membership_token_warn_badge.png", (36, 36), badge,    dict(kind="token_warn")),
    # Loading, failure and empty states.
    ("icon_load_state_retry.png",     (54, 54),   icon,          dict(RETRY, bg=GLASS)),
    ("icon_load_state_retry_hover.png", (54, 54), icon,          dict(RETRY, bg="brand", state="hover")),
    ("icon_load_state_empty.png",     (200, 160), illustration,  dict(glyph="inbox")),
    ("chat_list_img_loading.png",     (28, 28),   spinner,       dict(colour=P.BRAND, track=(123, 92, 255, 40))),
    ("icon_play_loading.png",         (32, 32),   spinner,       dict(style="dots")),
    ("skin_inspiration_loading.png",  (48, 48),   spinner,       dict(track=(255, 255, 255, 50))),
    ("chat_list_img_bg.png",          (240, 180), placeholder,   dict(glyph=None)),
    ("img_fail.png",                  (64, 64),   icon,          FAIL),
    # Check boxes and switches drawn as pictures.
    ("video_auto_wake_checked.png",   (24, 24),   checkbox,      dict(checked=True)),
    ("video_auto_wake_unchecked.png", (24, 24),   checkbox,      dict(checked=False, light=True)),
    ("tutorial_minor_on.png",         (52, 28),   switch,        dict(on=True)),
    ("tutorial_minor_off.png",        (52, 28),   switch,        dict(on=False)),
    # The video players' control bar and the preview's close button.
    ("video_control_play_normal.png", (24, 24),   icon,          dict(glyph="play_arrow", colour=P.WHITE, scale=0.92)),
    ("video_control_play_hover.png",  (24, 24),   icon,          dict(glyph="play_arrow", colour=P.BRAND_LIGHT, scale=0.92)),
    ("video_control_pause_normal.png", (24, 24),  icon,          dict(glyph="pause", colour=P.WHITE, scale=0.86)),
    ("video_control_pause_hover.png", (24, 24),   icon,          dict(glyph="pause", colour=P.BRAND_LIGHT, scale=0.86)),
    ("video_control_volume_normal.png", (24, 24), icon,          dict(glyph="volume_up", colour=P.WHITE, scale=0.8)),
    ("video_control_volume_hover.png", (24, 24),  icon,          dict(glyph="volume_up", colour=P.BRAND_LIGHT, scale=0.8)),
    ("video_control_muted_normal.png", (24, 24),  icon,          dict(glyph="volume_off", colour=P.WHITE, scale=0.8)),
    ("video_control_muted_hover.png", (24, 24),   icon,          dict(glyph="volume_off", colour=P.BRAND_LIGHT, scale=0.8)),
    ("video_control_replay_normal.png", (24, 24), icon,          dict(glyph="replay", colour=P.WHITE, scale=0.8)),
    ("video_control_replay_hover.png", (24, 24),  icon,          dict(glyph="replay", colour=P.BRAND_LIGHT, scale=0.8)),
    ("video_window_close_normal.png", (25, 25),   icon,          dict(glyph="close", colour=P.WHITE, bg=(0, 0, 0, 120), scale=0.6)),
    ("video_window_close_hover.png",  (25, 25),   icon,          dict(glyph="close", colour=P.WHITE, bg="brand", state="hover", scale=0.6)),
]
