"""Pictures of the chat list's bubbles: corner sparkles, the video play mark and the message menu."""

import palette as P
from draw import icon

PREFIX = "Lumiaro/resources"

MENU_INK = (90, 86, 104, 255)
PLAY = dict(glyph="play_arrow", colour=P.WHITE, bg=(20, 16, 36, 120), scale=0.6)


def sparkle(c, colour=P.GOLD_DEEP, rim=P.WHITE):
    """A four-pointed sparkle with a light rim, set on a bubble's corner."""
    w, h = c.width, c.height
    cx, cy = w / 2, h / 2
    r, waist = min(w, h) / 2 - 1, min(w, h) * 0.12
    points = [(cx, cy - r), (cx + waist, cy - waist), (cx + r, cy), (cx + waist, cy + waist),
              (cx, cy + r), (cx - waist, cy + waist), (cx - r, cy), (cx - waist, cy - waist)]
    star = c.polygon(points)
    c.glow(star, 1.2, (255, 255, 255, 200))
    c.fill(star, c.radial(cx, cy, r, [(0, rim), (0.45, colour), (1, colour)]))


def menu_hover(c, tint=(123, 92, 255, 26)):
    """The soft highlight under the message menu's row below the pointer."""
    c.fill(c.rrect(0, 0, c.width, c.height, P.RADIUS_SMALL), tint)


def _menu(glyph, colour=MENU_INK, scale=0.8):
    return dict(glyph=glyph, colour=colour, scale=scale, shadow=False)


PICTURES = [
    # name                                 size        drawing     arguments
    # The sparkles on a text bubble's corner.
    ("main_bubble_user_icon.png",          (20, 20),   sparkle,    dict()),
    ("main_bubble_user_icon_small.png",    (14, 14),   sparkle,    dict(colour=P.ROSE)),
    # A video bubble's play mark, plain and under the pointer.
    ("bubble_video_play.png",              (45, 45),   icon,       PLAY),
    ("bubble_video_play_hover.png",        (45, 45),   icon,       dict(PLAY, bg="brand", state="hover")),
    # The message menu: its rows' icons and the highlight of the row under the pointer.
    ("chat_like.png",                      (20, 20),   icon,       _menu("thumb_up")),
    ("chat_like_active.png",               (20, 20),   icon,       _menu("thumb_up", P.BRAND)),
    ("chat_dislike.png",                   (20, 20),   icon,       _menu("thumb_down")),
    ("chat_dislike_active.png",            (20, 20),   icon,       _menu("thumb_down", P.BRAND)),
    ("chat_copy.png",                      (20, 20),   icon,       _menu("content_copy")),
    ("chat_save.png",                      (20, 20),   icon,       _menu("download")),
    ("chat_delete.png",                    (20, 20),   icon,       _menu("delete")),
    ("chat_msg_item_hover.png",            (134, 32),  menu_hover, dict()),
]
