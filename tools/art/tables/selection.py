"""Pictures of character selection: the window's title and the companions' portraits."""

import palette as P
from canvas import with_alpha
from draw import button, icon, panel, portrait, scene, title
from table import states


def name_plate(c):
    """The soft light under a character's name on its card: brightest in the middle, gone at the
    ends, so that the white name reads on the plate without a box around it."""
    w, h = c.width, c.height
    light = c.radial(w / 2, h / 2, w / 2,
                     [(0, with_alpha(P.BRAND, 120)), (1, with_alpha(P.BRAND, 0))], squash=h / w)
    c.fill(c.ellipse(w / 2, h / 2, w / 2, h / 2), light)


PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                          size         drawing    arguments                            caption
    ("titlebar_icon_seletion.png",  (230, 46),   title,     dict(fill="white"),                  "选择角色"),
    ("force_update_avatar.png",     (120, 120),  portrait,  dict(hair="rose", bg="brand", accessory="bow")),
    ("bot_qr_yq_avatar.png",        (80, 80),    portrait,  dict(hair="sky", bg="mint", expression="wink", accessory="star")),
    ("bg_bot_selection.jpg",        (1920, 1080), scene,    dict(kind="dusk", density=1)),
    ("icon_bot_selection_bottom.png", (232, 28), title,     dict(fill="white", size=18),         "选择你的专属伙伴"),
    ("bot_selection_card_bg.png",   (576, 804),  panel,     dict(tone="dusk")),
    ("bot_selection_name_mask.png", (200, 58),   name_plate, {}),
    ("icon_play_sound.png",         (80, 80),    icon,      dict(glyph="volume_up", colour=(255, 255, 255, 255), bg="brand")),
    ("icon_play_sound_hover.png",   (80, 80),    icon,      dict(glyph="volume_up", colour=(255, 255, 255, 255), bg="brand", state="hover")),
    ("icon_play_sound_loading.png", (80, 80),    icon,      dict(glyph="hourglass_top", colour=(255, 255, 255, 255), bg="brand")),
    states(button, (180, 72), dict(tone="brand"), "使用",
           normal="btn_bot_use.png", hover="btn_bot_use_hover.png"),
    ("btn_bot_use_selected.png",    (180, 72),   button,    dict(tone="gold"),                   "使用中"),
    ("btn_bot_use_disabled.png",    (180, 72),   button,    dict(tone="brand", state="disabled"), "敬请期待"),
]
