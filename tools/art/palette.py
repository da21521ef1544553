"""The one look of the program: colours, radii, type and the density pictures are drawn at."""

import os

# Pictures are drawn at twice their design size, so they stay sharp on high-density screens and
# when the design scale enlarges them.
DENSITY = 2


def hex_colour(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


# Brand: a violet dusk that brightens into rose, lit by a warm gold.
BRAND = hex_colour("#7B5CFF")
BRAND_DEEP = hex_colour("#5237D6")
BRAND_LIGHT = hex_colour("#B59CFF")
ROSE = hex_colour("#FF7EB6")
GOLD = hex_colour("#FFD36E")
GOLD_DEEP = hex_colour("#F5A623")
AMBER_INK = hex_colour("#402513")
MINT = hex_colour("#92E1B0")
MINT_DEEP = hex_colour("#3DBF7A")
SKY = hex_colour("#7CC8FF")
CORAL = hex_colour("#FF6B6B")
DANGER = hex_colour("#C42B1C")
DANGER_DEEP = hex_colour("#A82317")

# Neutrals.
INK = hex_colour("#333333")
INK_SOFT = hex_colour("#5F6368")
INK_FAINT = hex_colour("#A3A7AE")
LINE = hex_colour("#E6E1F0")
CREAM = hex_colour("#FFFAF2")
WHITE = (255, 255, 255, 255)
PAPER = WHITE
NIGHT = hex_colour("#1E1B2E")
NIGHT_SOFT = hex_colour("#2C2745")
CLEAR = (0, 0, 0, 0)

# Skin and hair tones for the characters.
SKIN = hex_colour("#FFE3D3")
SKIN_SHADE = hex_colour("#F6C3AE")
BLUSH = hex_colour("#FF9BA8", 150)
HAIR = {
    "violet": (hex_colour("#6A4BD8"), hex_colour("#9B7BFF")),
    "rose": (hex_colour("#E0558F"), hex_colour("#FF9CC6")),
    "gold": (hex_colour("#D9912B"), hex_colour("#FFCF6B")),
    "night": (hex_colour("#2B2A4C"), hex_colour("#55538A")),
    "mint": (hex_colour("#2FA679"), hex_colour("#83E0B5")),
    "sky": (hex_colour("#3E7DD8"), hex_colour("#8CC4FF")),
}
EYES = {
    "violet": hex_colour("#6A3FE0"),
    "rose": hex_colour("#D63C7A"),
    "gold": hex_colour("#B8731A"),
    "night": hex_colour("#3A3A7A"),
    "mint": hex_colour("#1E8A63"),
    "sky": hex_colour("#2566C2"),
}

# Button tones: (top, bottom, text) of the fill.
TONES = {
    "brand": (hex_colour("#9479FF"), hex_colour("#6A4BF0"), WHITE),
    "gold": (hex_colour("#FFE08A"), hex_colour("#FFB84D"), AMBER_INK),
    "rose": (hex_colour("#FF9BC8"), hex_colour("#F2609E"), WHITE),
    "mint": (hex_colour("#A8EBC2"), hex_colour("#5FCF93"), hex_colour("#144D33")),
    "light": (WHITE, hex_colour("#F1EDF7"), INK),
    "glass": ((255, 255, 255, 70), (255, 255, 255, 40), WHITE),
    "dark": (hex_colour("#4A4470"), NIGHT_SOFT, WHITE),
}

# Panel tones: (top, bottom, border) of the fill.
PANELS = {
    "cream": (hex_colour("#FFFDF8"), hex_colour("#FFF4E4"), hex_colour("#F3E3C8")),
    "paper": (PAPER, hex_colour("#F7F4FC"), LINE),
    "night": (hex_colour("#3A3260"), hex_colour("#211D36"), (255, 255, 255, 46)),
    "dusk": (hex_colour("#5B45C9"), hex_colour("#2E2466"), (255, 255, 255, 56)),
    "glass": ((30, 26, 50, 150), (20, 18, 36, 170), (255, 255, 255, 70)),
}

# What the program's widgets paint and style with, beside the art's own colours above.
BLACK = (0, 0, 0, 255)
INK_MUTED = hex_colour("#666666")
INK_HINT = hex_colour("#999999")
INK_WARM = hex_colour("#28231F")
INK_WARM_SOFT = hex_colour("#50483D", 204)
SHADE_FAINT = (0, 0, 0, 15)
SHADE_SOFT = (0, 0, 0, 30)
CAPTION_CLOSE = hex_colour("#E81123")
CAPTION_CLOSE_PRESSED = hex_colour("#C50F1F")
SELECTION = hex_colour("#66A8FF")
LINK_GOLD = hex_colour("#FFC568")
FIELD_RIM = hex_colour("#CAAF96")
FIELD_PLACEHOLDER = hex_colour("#B1ABA5")
QUIET_RIM = hex_colour("#E0D6CC")
QUIET_HOVER = hex_colour("#F5F5F5")
QUIET_PRESSED = hex_colour("#EEEEEE")
ORANGE = hex_colour("#FF9F43")
ORANGE_HOVER = hex_colour("#E8912E")
ORANGE_PRESSED = hex_colour("#D4831F")
INPUT_PLATE = (248, 244, 239, 242)
INPUT_TRACK = (248, 210, 179, 255)
INPUT_ACCENT = (230, 160, 120, 255)
WAVE_TOP = (255, 212, 144, 255)
WAVE_BOTTOM = (255, 196, 171, 255)
INVITATION_GLOW = (255, 225, 178, 26)
LOGIN_BACKDROP = (30, 30, 30, 255)
DEBUG_RED = (255, 59, 48, 255)
DEBUG_PLATE = (31, 31, 31, 170)
WINDOW_BACKDROP = hex_colour("#181B22")
PROGRESS_GOLD = (255, 210, 138, 255)
PROGRESS_GOLD_DEEP = (201, 154, 79, 255)
BUBBLE_CREAM = (255, 247, 233, 255)
USER_BUBBLE_TOP = (255, 223, 172, 255)
USER_BUBBLE_BOTTOM = (241, 192, 155, 255)
FAILURE_GREY = (231, 231, 231, 255)
PLACEHOLDER_GREY = (230, 230, 230, 255)
BADGE_INK = (84, 58, 35, 255)
TAG_FILL = (240, 235, 227, 255)
TAG_CHECKED_FILL = (255, 230, 223, 255)
TAG_CHECKED_RIM = (204, 10, 10, 255)
TAG_CHECKED_TEXT = (255, 0, 0, 255)
FOCUS_RIM = hex_colour("#A8875C")
HINT_BROWN = hex_colour("#8A6644")
CHOSEN_CREAM = hex_colour("#FFF0D1")

# Corner radii in design pixels.
RADIUS_HANDLE = 3
RADIUS_TINY = 4
RADIUS_SMALL = 6
RADIUS_MEDIUM = 8
RADIUS = 12
RADIUS_CARD = 16
RADIUS_FIELD = 18
RADIUS_LARGE = 20
RADIUS_PANEL = 24

# Type: the installed CJK families; index 2 of each collection is the simplified-Chinese face.
FONT_DIR = os.environ.get("LUMIARO_FONT_DIR", "/usr/share/fonts/opentype/noto")
FONTS = {
    "regular": (os.path.join(FONT_DIR, "NotoSansCJK-Regular.ttc"), 2),
    "bold": (os.path.join(FONT_DIR, "NotoSansCJK-Bold.ttc"), 2),
    "serif": (os.path.join(FONT_DIR, "NotoSerifCJK-Bold.ttc"), 2),
}
ICON_FONT = os.environ.get(
    "LUMIARO_ICON_FONT",
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")
ICON_CODEPOINTS = os.environ.get(
    "LUMIARO_ICON_CODEPOINTS",
    "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss")


def colour_alpha(colour):
    return colour[3] if len(colour) > 3 else 255
