"""Pictures of the play session: the skills plug-in offer."""

import palette as P
from draw import button, icon, panel, scene
from table import states

PREFIX = "Lumiaro/resources"

CLOSE = dict(glyph="close", colour=P.INK_SOFT, scale=0.6)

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
]
