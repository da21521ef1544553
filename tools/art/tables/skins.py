"""Pictures of the skin page: its panel and title, the cards' marks, the buttons that carry their
own words, the switches of the random and fixed modes, and the built-in room backgrounds."""

import palette as P
from canvas import with_alpha
from draw import badge, button, character_room, icon, panel, placeholder, title
from table import states

PREFIX = "Lumiaro/resources"

WHITE = dict(colour=P.WHITE)
DARK_PLATE = (0, 0, 0, 110)


def card_mask(c):
    """The shade under a card's name: clear at the top, dark at the bottom."""
    full = c.rrect(0, 0, c.width, c.height, 0)
    c.fill(full, c.vertical(0, c.height, [(0, (0, 0, 0, 0)), (1, (20, 10, 40, 170))]))


def applied_badge(c):
    """The corner flag of the applied card, with its word."""
    w, h = c.width, c.height
    shape = c.rrect(0, 0, w, h, 10) - c.rrect(w - 12, h - 12, w + 12, h + 12, 12)
    c.fill(shape, c.linear(0, 0, w, h, [(0, P.GOLD), (1, P.GOLD_DEEP)]))
    c.fill(c.text("当前", "bold", 16, w / 2 - 2, h / 2 - 1), P.AMBER_INK)


def pill(c, caption=None, glyph=None):
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, h / 2), (0, 0, 0, 153))
    if glyph:
        c.fill(c.icon(glyph, h * 0.62, h * 0.55, h / 2), P.WHITE)


def mode_switch(c, random=True):
    """The two halves "随机" and "固定"; the lit half is the mode in effect."""
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, h / 2), (20, 16, 40, 150))
    c.fill(c.rrect_outline(0.5, 0.5, w - 0.5, h - 0.5, h / 2 - 0.5, 1.0), (255, 255, 255, 90))
    x0 = 3 if random else w / 2
    c.fill(c.rrect(x0, 3, x0 + w / 2 - 3, h - 3, (h - 6) / 2),
           c.vertical(3, h - 3, [(0, P.hex_colour("#FFEBCC")), (1, P.hex_colour("#FFB84D"))]))
    c.fill(c.text("随机", "bold", 17, w / 4, h / 2), P.AMBER_INK if random else P.WHITE)
    c.fill(c.text("固定", "bold", 17, w * 3 / 4, h / 2), P.WHITE if random else P.AMBER_INK)


def note(c):
    """The summary's card: a title plate and a lined page."""
    w, h = c.width, c.height
    body = c.rrect(4, 4, w - 4, h - 4, 18)
    c.shadow(body, 6, 0, 3, (10, 5, 30, 90))
    c.fill(body, c.vertical(0, h, [(0, (44, 36, 80, 225)), (1, (28, 22, 52, 235))]))
    c.fill(c.rrect_outline(4.5, 4.5, w - 4.5, h - 4.5, 17.5, 1.0), with_alpha(P.GOLD, 160))
    c.fill(c.text("时刻手记", "bold", 22, 96, 40), P.GOLD)
    c.fill(c.rrect(34, 62, w - 34, 64, 1), with_alpha(P.GOLD, 120))


def sync_card(c):
    w, h = c.width, c.height
    body = c.rrect(0, 0, w, h, 16)
    c.fill(body, c.linear(0, 0, w, h, [(0, (255, 255, 255, 40)), (1, (255, 255, 255, 18))]))
    c.fill(c.rrect_outline(0.5, 0.5, w - 0.5, h - 0.5, 15.5, 1.0), (255, 255, 255, 70))


def inspiration(c, retry=False):
    placeholder(c, glyph="refresh" if retry else "hourglass_empty")
    c.fill(c.text("点击重试" if retry else "灵感加载中", "bold", 18, c.width / 2, c.height * 0.8),
           P.INK_SOFT)


# The built-in characters' own rooms: each shows its character, in the look the character has
# everywhere else (hair, backdrop, accessory) and in its own light.
BUILTIN_ROOMS = {
    1: dict(hair="violet", bg="rose", kind="dusk", accessory="headset"),
    2: dict(hair="sky", bg="mint", kind="day", accessory="star"),
    3: dict(hair="night", bg="brand", kind="night", accessory=None),
}


PICTURES = [
    # name                                size         drawing     arguments                              caption
    ("skin_page_bg.png",                  (600, 1080), panel,      dict(tone="night", radius=8, sparkles=True)),
    ("skin_icon_title.png",               (153, 62),   title,      dict(fill="gold", size=34),            "时刻衣橱"),
    ("skin_card_placeholder.png",         (240, 160),  placeholder, dict(glyph="checkroom")),
    ("skin_card_mask.png",                (240, 40),   card_mask,  dict()),
    ("coin_icon.png",                     (36, 36),    badge,      dict(kind="coin")),
    ("skin_card_lock.png",                (28, 28),    icon,       dict(glyph="lock", colour=P.WHITE, bg=DARK_PLATE, scale=0.6)),
    ("skin_count_down.png",               (68, 28),    pill,       dict(glyph="schedule")),
    ("skin_card_current_selected.png",    (56, 38),    applied_badge, dict()),
    states(button, (224, 224), dict(tone="gold", radius=28), normal="skin_buy.png", hover="skin_buy_hover.png"),
    states(button, (240, 82), dict(tone="brand", radius=41), normal="skin_use_bg.png", hover="skin_use_bg_hover.png"),
    ("skin_use_unenabled.png",            (240, 82),   button,     dict(tone="brand", radius=41, state="disabled")),
    ("skin_sync_bg.png",                  (535, 70),   sync_card,  dict()),
    ("skin_type_random.png",              (150, 46),   mode_switch, dict(random=True)),
    ("skin_type_fixation.png",            (150, 46),   mode_switch, dict(random=False)),
    ("skin_note.png",                     (520, 200),  note,       dict()),
    ("skin_preview_on.png",               (60, 60),    icon,       dict(glyph="fullscreen", colour=P.WHITE, bg=DARK_PLATE, scale=0.55)),
    ("skin_preview_off.png",              (60, 60),    icon,       dict(glyph="fullscreen_exit", colour=P.WHITE, bg=DARK_PLATE, scale=0.55)),
    ("skin_inspiration_retry.png",        (240, 160),  inspiration, dict(retry=True)),
    states(button, (120, 60), dict(tone="gold", glyph="checkroom", caption="时刻"),
           normal="main_skin_entry.png", hover="main_skin_entry_hover.png"),
    ("chat_room_bg_1.png",                (1600, 900), character_room, BUILTIN_ROOMS[1]),
    ("chat_room_bg_2.png",                (1600, 900), character_room, BUILTIN_ROOMS[2]),
    ("chat_room_bg_3.png",                (1600, 900), character_room, BUILTIN_ROOMS[3]),
]
