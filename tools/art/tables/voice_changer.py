"""Pictures of the voice selection page and of its guides: the voice cards, the apply and stop
icons, the microphone, and the example of the game's microphone setting."""

import palette as P
from draw import icon, illustration

PREFIX = "Lumiaro/resources"

ORANGE = P.hex_colour("#FFAD29")
PEACH = P.hex_colour("#FFE7C2")
SOFT = P.hex_colour("#F4EEE6")

PICTURES = [
    # name                                          size         drawing        arguments
    ("icon_voice_changer_preview_select_bg.png",    (90, 90),    icon,          dict(glyph="graphic_eq", colour=(255, 255, 255, 0), bg=PEACH, ring=ORANGE, scale=0.1)),
    ("icon_voice_changer_preview_unselect_bg.png",  (90, 90),    icon,          dict(glyph="graphic_eq", colour=(255, 255, 255, 0), bg=SOFT, scale=0.1)),
    ("icon_voice_changer_preview_origin.png",       (65, 65),    icon,          dict(glyph="mic", colour=P.hex_colour("#FF9D00"), scale=0.6)),
    ("icon_voice_changer_preview_other.png",        (65, 65),    icon,          dict(glyph="graphic_eq", colour=P.hex_colour("#FF9D00"), scale=0.6)),
    ("icon_voice_changer_preview_on.png",           (20, 20),    icon,          dict(glyph="graphic_eq", colour=P.WHITE, scale=0.9)),
    ("icon_voice_changer_preview_off.png",          (20, 20),    icon,          dict(glyph="stop_circle", colour=P.WHITE, scale=0.9)),
    ("icon_voice_changer_preview_mic.png",          (100, 100),  icon,          dict(glyph="mic", colour=P.WHITE, bg=ORANGE, scale=0.5)),
    ("icon_voice_changer_preview_volume.png",       (26, 26),    icon,          dict(glyph="volume_up", colour=P.hex_colour("#FF9D00"), scale=0.8)),
    ("icon_voice_changer_success_tip.png",          (24, 24),    icon,          dict(glyph="info", colour=P.hex_colour("#EF7700"), scale=0.9)),
    ("icon_voice_changer_success_guide.png",        (524, 460),  illustration,  dict(glyph="settings_voice", tone="gold")),
]
