"""Pictures of the chat page: the home button with its mail badge, and the AI notice under the
input."""

from draw import button, title
from table import states

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                         size         drawing  arguments                                   caption
    states(button, (120, 60), dict(tone="brand", glyph="home", caption="大厅"),
           normal="main_home.png", hover="main_home_hover.png"),
    # The code writes the badge's words over it.
    ("main_home_email_icon.png",   (70, 28),    button,  dict(tone="gold")),
    ("ai_tag_icon.png",            (308, 32),   title,   dict(fill="white", sparkle=False, align="center", size=16),
     "内容由 AI 生成，仅供参考"),
]
