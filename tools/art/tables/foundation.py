"""Pictures of the shared widgets: caption strips, dialogs, toasts, toggles, loading, badges."""

import palette as P
from draw import (badge, button, caption_glyph, checkbox, icon, illustration, mascot, panel,
                  placeholder, portrait, spinner, strip, switch)
from table import states

PREFIX = "Lumiaro/resources"

GLASS = (255, 255, 255, 46)
GLASS_HOVER = (255, 255, 255, 90)

PICTURES = [
    # name                          size         drawing        arguments                     caption
    # Window caption strip and its buttons.
    ("titlebar_bg.png",             (960, 72),   strip,         dict(tone="night")),
    ("titlebar_minimize.png",       (32, 32),    caption_glyph, dict(kind="minimize")),
    ("titlebar_expand.png",         (32, 32),    caption_glyph, dict(kind="maximize")),
    ("titlebar_narrow.png",         (32, 32),    caption_glyph, dict(kind="restore")),
    ("titlebar_close_white.png",    (32, 32),    caption_glyph, dict(kind="close")),
    ("titlebar_close.png",          (32, 32),    caption_glyph, dict(kind="close", colour=P.INK_SOFT)),
    ("titlebar_close_dark.png",     (32, 32),    caption_glyph, dict(kind="close", colour=P.INK)),
    ("titlebar_minimize_dark.png",  (32, 32),    caption_glyph, dict(kind="minimize", colour=P.INK)),
    # Back buttons of the page strips.
    states(icon, (46, 46), dict(glyph="arrow_back_ios_new", colour=P.WHITE, bg=GLASS, scale=0.44),
           normal="icon_bot_selection_back.png"),
    states(icon, (46, 46), dict(glyph="arrow_back_ios_new", colour=P.WHITE, bg="brand", scale=0.44),
           hover="icon_bot_selection_back_hover.png"),
    states(icon, (50, 50), dict(glyph="arrow_back_ios_new", colour=P.WHITE, bg=GLASS, scale=0.44),
           normal="main_back_icon.png"),
    states(icon, (50, 50), dict(glyph="arrow_back_ios_new", colour=P.WHITE, bg="brand", scale=0.44),
           hover="main_back_icon_hover.png"),
    # Dialogs.
    ("base_dialog_bg.png",          (550, 350),  panel,         dict(tone="dusk")),
    ("base_dialog_bot.png",         (100, 100),  portrait,      dict(hair="violet", bg="gold")),
    states(button, (189, 45), dict(tone="gold"),
           normal="base_dialog_confim.png", hover="base_dialog_confim_hover.png"),
    ("confirm_dialog_cancel_btn.png",  (200, 54), button,       dict(tone="light")),
    ("confirm_dialog_confirm_btn.png", (200, 54), button,       dict(tone="brand")),
    # Toasts and inline badges.
    ("toast_main_icon.png",         (40, 40),    mascot,        dict(backdrop="circle")),
    ("icon_membership_coin_badge.png",       (36, 36), badge,   dict(kind="coin")),
    ("icon_membership_token_badge.png",      (36, 36), badge,   dict(kind="token")),
    ("icon_membership_token_warn_badge.png", (36, 36), badge,   dict(kind="token_warn")),
    # Loading, failure and empty states.
    states(icon, (54, 54), dict(glyph="refresh", colour=P.WHITE, bg=GLASS, scale=0.56),
           normal="icon_load_state_retry.png"),
    states(icon, (54, 54), dict(glyph="refresh", colour=P.WHITE, bg="brand", scale=0.56),
           hover="icon_load_state_retry_hover.png"),
    ("icon_load_state_empty.png",   (200, 160),  illustration,  dict(glyph="inbox")),
    ("chat_list_img_loading.png",   (28, 28),    spinner,       dict(colour=P.BRAND, track=(123, 92, 255, 40))),
    ("icon_play_loading.png",       (32, 32),    spinner,       dict(colour=P.WHITE, style="dots")),
    ("skin_inspiration_loading.png", (48, 48),   spinner,       dict(colour=P.WHITE, track=(255, 255, 255, 50))),
    ("chat_list_img_bg.png",        (240, 180),  placeholder,   dict()),
    ("img_fail.png",                (64, 64),    icon,          dict(glyph="broken_image", colour=P.BRAND_LIGHT, bg=(244, 240, 252, 255), scale=0.5)),
    # Check boxes and toggles drawn as pictures.
    ("video_auto_wake_checked.png",   (24, 24),  checkbox,      dict(checked=True)),
    ("video_auto_wake_unchecked.png", (24, 24),  checkbox,      dict(checked=False, light=True)),
    ("tutorial_minor_on.png",       (52, 28),    switch,        dict(on=True)),
    ("tutorial_minor_off.png",      (52, 28),    switch,        dict(on=False)),
]
