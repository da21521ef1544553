"""Pictures of the login page; the sign-in buttons and the slogan carry their words."""

import palette as P
from draw import app_icon, button, checkbox, icon, scene, title
from table import states

PREFIX = "Lumiaro/resources"

GAME = dict(colour=P.WHITE, shape="square", scale=0.6)

PICTURES = [
    # name                            size          drawing    arguments                       caption
    ("login_background.png",          (1920, 1080), scene,     dict(kind="night", density=1, moon=True)),
    ("app_logo.png",                  (140, 140),   app_icon,  dict()),
    ("login_slogan.png",              (168, 36),    title,     dict(fill="gold", sparkle=False, align="center"), "你的游戏搭子"),
    states(button, (320, 68), dict(tone="mint", caption="语链登录", glyph="chat"),
           normal="login_btn_parlex_normal.png", hover="login_btn_parlex_hover.png"),
    states(button, (320, 68), dict(tone="brand", caption="YQ登录", glyph="forum"),
           normal="login_btn_yq_normal.png", hover="login_btn_yq_hover.png"),
    ("login_checkbox_checked.png",    (15, 15),     checkbox,  dict(checked=True, tone="gold")),
    ("login_checkbox_unchecked.png",  (15, 15),     checkbox,  dict(checked=False, light=True)),
    ("login_game_logo_korvessa.png",  (40, 40),     icon,      dict(GAME, glyph="military_tech", bg=(200, 84, 64, 255))),
    ("login_game_logo_cs2.png",       (40, 40),     icon,      dict(GAME, glyph="gps_fixed", bg=(226, 160, 52, 255))),
    ("login_game_logo_xdm.png",       (40, 40),     icon,      dict(GAME, glyph="sports_esports", bg=(72, 132, 220, 255))),
    ("login_game_logo_blade.png",     (40, 40),     icon,      dict(GAME, glyph="shield", bg=(112, 86, 200, 255))),
]
