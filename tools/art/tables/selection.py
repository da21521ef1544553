"""Pictures of character selection: the window's title and the companions' portraits."""

import palette as P
from canvas import Canvas, with_alpha
from draw import button, card_window, icon, panel, portrait, scene, title
from table import states


def name_plate(c):
    """The soft light under a character's name on its card: brightest in the middle, gone at the
    ends, so that the white name reads on the plate without a box around it."""
    w, h = c.width, c.height
    light = c.radial(w / 2, h / 2, w / 2,
                     [(0, with_alpha(P.BRAND, 120)), (1, with_alpha(P.BRAND, 0))], squash=h / w)
    c.fill(c.ellipse(w / 2, h / 2, w / 2, h / 2), light)


# The built-in companions' cards have the layout of those the server hands out for the others: the
# plate of the card's buttons and name under a window onto the character's sky, and the figure
# well inside the plate's edge.
PLATE_LEFT, PLATE_WIDTH, PLATE_TOP = 95, 414, 12
WINDOW_INSET, WINDOW_BOTTOM, WINDOW_RADIUS = 14, 236, 26
FIGURE_LEFT, FIGURE_SIDE = 74, 150


def builtin_card(c, seed=0, kind="dusk"):
    """A built-in companion's card: the dusk plate that its buttons and name lie on."""
    plate = Canvas(PLATE_WIDTH, c.height - 2 * PLATE_TOP, c.density)
    panel(plate, tone="dusk", radius=36, seed=seed)
    card_window(plate, WINDOW_INSET, WINDOW_INSET, PLATE_WIDTH - WINDOW_INSET, WINDOW_BOTTOM,
                WINDOW_RADIUS, kind=kind, seed=seed)
    c.paste(plate, PLATE_LEFT, PLATE_TOP)


def builtin_avatar(c, hair="violet", bg="brand", accessory="headset"):
    """A built-in companion's figure: its portrait over a glowing stand."""
    centre = FIGURE_LEFT + FIGURE_SIDE / 2
    c.fill(c.ellipse(centre, FIGURE_SIDE + 14, 78, 18), with_alpha(P.WHITE, 60))
    c.glow(c.ellipse(centre, FIGURE_SIDE + 14, 62, 12), 12, with_alpha(P.GOLD, 160))
    figure = Canvas(FIGURE_SIDE, FIGURE_SIDE, c.density)
    portrait(figure, hair=hair, bg=bg, accessory=accessory)
    c.paste(figure, FIGURE_LEFT, 8)


# The built-in companions in the order of their index, as the server's characters look.
BUILTIN = [("violet", "rose", "headset"), ("sky", "mint", "star"), ("night", "brand", None),
           ("gold", "gold", "headset")]
BUILTIN_SKIES = ["dusk", "day", "night", "dusk"]

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                          size         drawing    arguments                            caption
    ("titlebar_icon_seletion.png",  (230, 46),   title,     dict(fill="white"),                  "选择角色"),
    ("force_update_avatar.png",     (120, 120),  portrait,  dict(hair="rose", bg="brand", accessory="bow")),
    ("bot_qr_yq_avatar.png",        (80, 80),    portrait,  dict(hair="sky", bg="mint", expression="wink", accessory="star")),
    ("bg_bot_selection.jpg",        (1920, 1080), scene,    dict(kind="dusk", density=1)),
    ("icon_bot_selection_bottom.png", (232, 28), title,     dict(fill="white", size=18),         "选择你的专属伙伴"),
    ("bot_selection_card_bg.png",   (576, 804),  panel,     dict(tone="dusk")),
    ("bot_name_mask.png",           (200, 58),   name_plate, {}),
    ("icon_play_sound.png",         (80, 80),    icon,      dict(glyph="volume_up", colour=(255, 255, 255, 255), bg="brand")),
    ("icon_play_sound_hover.png",   (80, 80),    icon,      dict(glyph="volume_up", colour=(255, 255, 255, 255), bg="brand", state="hover")),
    states(button, (180, 72), dict(tone="brand"), "使用",
           normal="icon_bot_selection_btn.png", hover="icon_bot_selection_btn_hover.png"),
    ("icon_bot_selection_btn_selected.png", (180, 72), button, dict(tone="gold"),                "使用中"),
    ("icon_bot_selection_btn_un.png", (180, 72), button,    dict(tone="brand", state="disabled"), "敬请期待"),
]

PICTURES += [(f"bot_selection_card_0{n}.png", (576, 804), builtin_card, dict(seed=n, kind=kind))
             for n, kind in enumerate(BUILTIN_SKIES, start=1)]
PICTURES += [(f"bot_selection_avatar_0{n}.png", (234, 558), builtin_avatar,
              dict(hair=hair, bg=bg, accessory=accessory))
             for n, (hair, bg, accessory) in enumerate(BUILTIN, start=1)]
