"""Pictures of the settings dialog: its caption buttons, row arrows, gender marks and the pictures
of the buddy-play guide."""

import palette as P
from draw import icon, placeholder

PREFIX = "Lumiaro/resources"

BACK = dict(glyph="arrow_back_ios_new", scale=0.5)
CLOSE = dict(glyph="close", scale=0.56)
SOFT_PLATE = (0, 0, 0, 14)

PICTURES = [
    # name                             size        drawing      arguments
    # The header's back and close buttons; the back button is dimmed on a root page.
    ("settings_back_normal.png",       (60, 60),   icon,        dict(BACK, colour=P.INK)),
    ("settings_back_hover.png",        (60, 60),   icon,        dict(BACK, colour=P.INK, bg=SOFT_PLATE)),
    ("settings_back_disabled.png",     (60, 60),   icon,        dict(BACK, colour=(51, 51, 51, 70))),
    ("settings_close_normal.png",      (60, 60),   icon,        dict(CLOSE, colour=P.INK)),
    ("settings_close_hover.png",       (60, 60),   icon,        dict(CLOSE, colour=P.INK, bg=SOFT_PLATE)),
    # A row that opens a sub-page, and the gender drop-down.
    ("setting_more.png",               (40, 40),   icon,        dict(glyph="chevron_right", colour=(153, 153, 153, 255), scale=0.9)),
    ("settings_dropdown_arrow.png",    (30, 28),   icon,        dict(glyph="expand_more", colour=(102, 102, 102, 255), scale=1.0)),
    # The gender beside the user's name.
    ("settings_gender_male.png",       (48, 48),   icon,        dict(glyph="male", colour=(255, 255, 255, 255), bg=(74, 144, 217, 255), scale=0.62)),
    ("settings_gender_female.png",     (48, 48),   icon,        dict(glyph="female", colour=(255, 255, 255, 255), bg=(240, 98, 146, 255), scale=0.62)),
    ("settings_gender_unknown.png",    (48, 48),   icon,        dict(glyph="question_mark", colour=(255, 255, 255, 255), bg=(170, 170, 170, 255), scale=0.58)),
    # The buddy-play guide: the game's window mode, and the chat over the game.
    ("permission_set_tip_1.png",       (734, 272), placeholder, dict(glyph="fullscreen", radius=16)),
    ("permission_set_tip_2.png",       (766, 314), placeholder, dict(glyph="desktop_windows", radius=16)),
]
