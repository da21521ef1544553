"""Pictures of the notification card in the corner of the screen and of the renewal reminder."""

import palette as P
from draw import caption_glyph, illustration, panel, placeholder, title

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                                   size        drawing        arguments                                              caption
    ("notification_card_bg.png",             (500, 300), panel,         dict(tone="dusk", inset=6, seed=11)),
    ("notification_brand.png",               (80, 28),   title,         dict(fill="gold", sparkle=False, outline=P.BRAND_DEEP), "澜屿境"),
    ("notification_close_btn.png",           (36, 36),   caption_glyph, dict(kind="close", colour=P.WHITE)),
    ("notification_image_placeholder.png",   (110, 110), placeholder,   dict(glyph="image")),
    ("renew_reminder_icon.png",              (110, 110), illustration,  dict(glyph="star", tone="gold")),
]
