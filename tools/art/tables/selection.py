"""Pictures of character selection: the window's title and the companions' portraits."""

from draw import portrait, title

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                          size         drawing    arguments                            caption
    ("titlebar_icon_seletion.png",  (230, 46),   title,     dict(fill="white"),                  "选择角色"),
    ("force_update_avatar.png",     (120, 120),  portrait,  dict(hair="rose", bg="brand", accessory="bow")),
    ("bot_qr_yq_avatar.png",        (80, 80),    portrait,  dict(hair="sky", bg="mint", expression="wink", accessory="star")),
]
