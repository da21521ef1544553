"""Pictures of the tray's preview of a new message: its brand header and its close button."""

import palette as P
from draw import app_icon, caption_glyph, title

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                          size        drawing        arguments                                      caption
    ("icon_push_dialog.png",        (38, 38),   app_icon,      dict()),
    ("icon_push_dialog_name.png",   (96, 38),   title,         dict(fill="brand", sparkle=False, outline=P.BRAND_DEEP), "澜屿境"),
    ("icon_push_close.png",         (40, 40),   caption_glyph, dict(kind="close", colour=P.INK_SOFT)),
]
