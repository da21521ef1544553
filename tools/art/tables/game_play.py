"""Pictures of the play session: the skills plug-in offer, the play area and the strategy
window's drag handle."""

import palette as P
from draw import button, icon, panel, scene
from table import states

PREFIX = "Lumiaro/resources"

CLOSE = dict(glyph="close", colour=P.INK_SOFT, scale=0.6)
SMALL = dict(colour=P.WHITE, scale=0.66)
HOVER = dict(colour=P.BRAND_LIGHT, scale=0.66)

PICTURES = [
    # name                            size        drawing        arguments
    # The skills plug-in offer over the host window; its words are set by the code.
    ("game_skills_bg.png",            (800, 620), panel,         dict(tone="cream", inset=10.0)),
    ("game_skills_item.png",          (640, 310), scene,         dict(kind="dusk", moon=True)),
    ("game_skills_warning.png",       (24, 24),   icon,          dict(glyph="warning", colour=P.WHITE, bg=(228, 120, 37, 255), scale=0.62)),
    states(button, (160, 50), dict(tone="brand"),
           normal="game_skills_install.png", hover="game_skills_install_hover.png"),
    ("game_skills_close.png",         (24, 24),   icon,          CLOSE),
    ("game_skills_close_hover.png",   (24, 24),   icon,          dict(CLOSE, colour=P.BRAND, state="hover")),
    # The play area's state button: start, start the running game, starting, end.
    states(button, (83, 30), dict(tone="brand", caption="开始陪玩", size=13),
           normal="btn_play_start.png", hover="btn_play_start_hover.png"),
    states(button, (76, 26), dict(tone="mint", caption="进入陪玩", size=12),
           normal="btn_play_start_process_in.png", hover="btn_play_start_process_in_hover.png"),
    ("btn_play_ing.png",              (76, 26),   button,        dict(tone="glass", caption="开启中…", size=12)),
    states(button, (76, 26), dict(tone="rose", caption="结束陪玩", size=12),
           normal="btn_play_end.png", hover="btn_play_end_hover.png"),
    # The hint beside it while no game plays, and its settings entry.
    ("main_game_info.png",            (82, 34),   button,        dict(tone="glass", caption="全屏提示", size=12, glyph="info")),
    ("main_game_info_set.png",        (24, 24),   icon,          dict(glyph="settings", colour=P.WHITE, bg=(255, 255, 255, 60), scale=0.62)),
    ("icon_play_game_start.png",      (6, 6),     icon,          dict(glyph="circle", colour=P.MINT_DEEP, scale=1.0)),
    # The compact play area's small buttons.
    ("float_mini_volume.png",         (25, 25),   icon,          dict(SMALL, glyph="volume_up")),
    ("float_mini_volume_mute.png",    (25, 25),   icon,          dict(SMALL, glyph="volume_off")),
    ("float_mini_strategy.png",       (25, 25),   icon,          dict(SMALL, glyph="lightbulb")),
    ("float_mini_strategy_hover.png", (25, 25),   icon,          dict(HOVER, glyph="lightbulb")),
    ("float_mini_strategy_red.png",   (25, 25),   icon,          dict(SMALL, glyph="lightbulb", dot=True)),
    ("float_mini_strategy_red_hover.png", (25, 25), icon,        dict(HOVER, glyph="lightbulb", dot=True)),
    ("float_keypress_call_off.png",   (25, 25),   icon,          dict(SMALL, glyph="mic")),
    ("float_keypress_call_on.png",    (25, 25),   icon,          dict(SMALL, glyph="graphic_eq", bg=P.MINT_DEEP, scale=0.56)),
    ("float_keypress_call_dislink.png", (25, 25), icon,          dict(SMALL, glyph="mic_off", colour=P.CORAL)),
    # The strategy window's drag handle.
    ("video_window_drag_normal.png",  (25, 25),   icon,          dict(glyph="open_with", colour=P.WHITE, bg=(0, 0, 0, 120), scale=0.6)),
    ("video_window_drag_hover.png",   (25, 25),   icon,          dict(glyph="open_with", colour=P.WHITE, bg="brand", state="hover", scale=0.6)),
]
