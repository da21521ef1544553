"""Pictures of the update dialog; its words are set by the code."""

from draw import button, panel
from table import states

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                            size        drawing    arguments
    # The avatar, force_update_avatar.png, is shared with the character selection.
    ("force_update_bg.png",           (570, 370), panel,     dict(tone="dusk", inset=10)),
    states(button, (202, 48), dict(tone="gold"),
           normal="force_update_update_btn_normal.png", hover="force_update_update_btn_hover.png"),
    states(button, (202, 48), dict(tone="light"),
           normal="force_update_cancel_btn_normal.png", hover="force_update_cancel_btn_hover.png"),
]
