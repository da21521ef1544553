"""Pictures of the mini menu beside the floating character: its call and "more" icons, the rows
of its action list and function list, and the pending state of its play button."""

import palette as P
from canvas import with_alpha
from draw import icon

PREFIX = "Lumiaro/resources"

GREEN = P.hex_colour("#22C55E")
DIM = with_alpha(P.WHITE, 120)
HOVER_PLATE = (255, 255, 255, 46)

PICTURES = [
    # name                                      size        drawing  arguments
    ("float_mini_menu_call_off.png",            (30, 30),   icon,    dict(glyph="call", colour=P.WHITE, scale=0.55)),
    ("float_mini_menu_call_off_hover.png",      (30, 30),   icon,    dict(glyph="call", colour=P.WHITE, bg=HOVER_PLATE, scale=0.55)),
    ("float_mini_menu_call_on.png",             (30, 30),   icon,    dict(glyph="call", colour=P.WHITE, bg=GREEN, scale=0.5)),
    ("float_mini_menu_keypress_call_off.png",   (30, 30),   icon,    dict(glyph="mic", colour=P.WHITE, scale=0.6)),
    ("float_mini_menu_keypress_call_on.png",    (30, 30),   icon,    dict(glyph="graphic_eq", colour=P.WHITE, bg=GREEN, scale=0.5)),
    ("float_mini_more.png",                     (30, 30),   icon,    dict(glyph="apps", colour=P.WHITE, scale=0.55)),
    ("float_mini_more_hover.png",               (30, 30),   icon,    dict(glyph="apps", colour=P.WHITE, bg=HOVER_PLATE, scale=0.55)),
    ("float_mini_menu_app.png",                 (30, 30),   icon,    dict(glyph="auto_awesome", colour=P.WHITE, scale=0.55)),
    ("float_mini_menu_app_hover.png",           (30, 30),   icon,    dict(glyph="auto_awesome", colour=P.WHITE, bg=HOVER_PLATE, scale=0.55)),
    ("float_mini_menu_app_disable.png",         (30, 30),   icon,    dict(glyph="auto_awesome", colour=DIM, scale=0.55)),
    ("float_mini_menu_ic_max.png",              (20, 20),   icon,    dict(glyph="open_in_full", colour=P.WHITE, scale=0.8)),
    ("float_mini_menu_ic_min.png",              (20, 20),   icon,    dict(glyph="close_fullscreen", colour=P.WHITE, scale=0.8)),
    ("float_mini_menu_ic_hide.png",             (20, 20),   icon,    dict(glyph="visibility_off", colour=P.WHITE, scale=0.8)),
    ("float_mini_menu_ic_app.png",              (20, 20),   icon,    dict(glyph="home", colour=P.WHITE, scale=0.8)),
    ("float_mini_menu_ic_zuiti.png",            (20, 20),   icon,    dict(glyph="chat", colour=P.WHITE, scale=0.8)),
    ("float_mini_menu_ic_voicechange.png",      (20, 20),   icon,    dict(glyph="graphic_eq", colour=P.WHITE, scale=0.8)),
]
