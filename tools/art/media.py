#!/usr/bin/env python3
"""Draws the local server's media: for each of its characters, the pictures and the voice sample
that the server's material addresses name, in a folder of its own.

  media.py OUT    draw what is missing or changed into OUT/<character>/"""

import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image  # noqa: E402

import palette as P  # noqa: E402
import sound  # noqa: E402
from canvas import Canvas, with_alpha  # noqa: E402
from draw import card_window, character_room, icon, panel, portrait, scene, title  # noqa: E402
from generate import encode_picture, engine_digest, write_if_changed  # noqa: E402

# The server's characters by folder: hair, backdrop tone, scene, accessory, voice notes.
CHARACTERS = {
    "lin": ("violet", "rose", "dusk", "headset", ["E5", "G5", "B5"]),
    "lan": ("sky", "mint", "day", "star", ["G5", "B5", "D6"]),
    "yu": ("night", "brand", "night", None, ["A4", "C5", "E5"]),
    "yang": ("gold", "gold", "dusk", "headset", ["C5", "E5", "G5"]),
    "xing": ("rose", "brand", "night", "bow", ["D5", "F5", "A5"]),
    "mo": ("mint", "dark", "day", None, ["B4", "D5", "F5"]),
}
EXPRESSIONS = ("smile", "wink", "smile", "open")
DENSITY = 1


def canvas(size):
    return Canvas(size[0], size[1], DENSITY)


def face(hair, bg, accessory, expression, size):
    c = canvas(size)
    portrait(c, hair=hair, bg=bg, accessory=accessory, expression=expression)
    return c.image()


def room(hair, bg, kind, accessory):
    """The room behind the chat, with the character in it."""
    c = canvas((1920, 1080))
    character_room(c, hair=hair, bg=bg, kind=kind, accessory=accessory)
    return c.image()


# The selection card is 576 wide and the cards stand 418 apart, so that each overlaps the next.
# The plate is the 418 between, less a small gap, placed so that the row of four is centred in
# the window; the card's buttons and name lie on it, and the top of the plate, above the figure,
# looks out onto the character's sky.
CARD_SIZE = (576, 804)
PLATE_LEFT, PLATE_WIDTH, PLATE_TOP = 95, 414, 12
WINDOW_INSET, WINDOW_BOTTOM, WINDOW_RADIUS = 14, 236, 26
# The figure's label starts 43 into the card: the portrait stands well inside the plate's edge.
FIGURE_LEFT, FIGURE_SIDE = 74, 150


def card(bg, kind):
    """The selection card's plate, the same dusk for every character, under its sky."""
    c = canvas(CARD_SIZE)
    plate = canvas((PLATE_WIDTH, CARD_SIZE[1] - 2 * PLATE_TOP))
    panel(plate, tone="dusk", radius=36, seed=len(bg))
    card_window(plate, WINDOW_INSET, WINDOW_INSET, PLATE_WIDTH - WINDOW_INSET, WINDOW_BOTTOM,
                WINDOW_RADIUS, kind=kind, seed=len(bg))
    c.paste(plate, PLATE_LEFT, PLATE_TOP)
    return c.image()


def standing(hair, bg, accessory):
    """The figure on the selection card: the portrait over a glowing stand, high enough that
    the card's buttons below it stay clear."""
    c = canvas((234, 558))
    centre = FIGURE_LEFT + FIGURE_SIDE / 2
    c.fill(c.ellipse(centre, FIGURE_SIDE + 14, 78, 18), with_alpha(P.WHITE, 60))
    c.glow(c.ellipse(centre, FIGURE_SIDE + 14, 62, 12), 12, with_alpha(P.GOLD, 160))
    figure = canvas((FIGURE_SIDE, FIGURE_SIDE))
    portrait(figure, hair=hair, bg=bg, accessory=accessory)
    c.paste(figure, FIGURE_LEFT, 8)
    return c.image()


def qr(seed):
    """A square of modules with the three finder marks; it only has to look the part."""
    c = canvas((200, 200))
    c.fill(c.rrect(0, 0, 200, 200, 12), P.WHITE)
    rng = np.random.default_rng(seed)
    cells = [(x, y) for x in range(21) for y in range(21) if rng.random() < 0.45]
    for x, y in cells:
        c.fill(c.rrect(16 + x * 8, 16 + y * 8, 24 + x * 8, 24 + y * 8, 1), P.NIGHT)
    for x, y in ((16, 16), (128, 16), (16, 128)):
        c.fill(c.rrect(x, y, x + 56, y + 56, 6), P.WHITE)
        c.fill(c.rrect(x, y, x + 56, y + 56, 6) - c.rrect(x + 8, y + 8, x + 48, y + 48, 3),
               P.NIGHT)
        c.fill(c.rrect(x + 16, y + 16, x + 40, y + 40, 3), P.BRAND)
    return c.image()


def files(key):
    hair, bg, kind, accessory, notes = CHARACTERS[key]
    made = {
        "room.jpg": lambda: room(hair, bg, kind, accessory),
        "card.png": lambda: card(bg, kind),
        "standing.png": lambda: standing(hair, bg, accessory),
        "qr.png": lambda: qr(len(key)),
        "voice.wav": lambda: sound.wav_bytes(sound.cue(notes, gap=0.18, decay=0.3)),
    }
    for frame, expression in enumerate(EXPRESSIONS):
        made[f"face{frame}.png"] = lambda e=expression: face(hair, bg, accessory, e, (120, 120))
        made[f"bust{frame}.png"] = lambda e=expression: face(hair, bg, accessory, e, (260, 260))
    return made


# The server's games and their launchers by file stem: backdrop tone and glyph.
GAMES = {
    "korvessa": ("rose", "whatshot"), "cs2": ("gold", "gps_fixed"), "aster": ("brand", "rocket"),
    "pbz": ("dark", "bolt"), "genshin": ("mint", "landscape"),
}
LAUNCHERS = {
    "steam": ("dark", "cloud"), "vexora": ("brand", "videogame_asset"),
    "brask": ("rose", "shield"), "mihoyo": ("mint", "star"), "riot": ("rose", "shield"),
    "wegame": ("gold", "sports_esports"),
}


def game_icon(tone, glyph, size, state="normal"):
    c = canvas(size)
    ink = P.INK_SOFT if tone == "light" else P.WHITE
    icon(c, glyph, colour=ink, bg=tone, shape="square", scale=0.5, state=state)
    return c.image()


def game_files():
    made = {}
    for key, (tone, glyph) in GAMES.items():
        made[f"{key}.png"] = lambda t=tone, g=glyph: game_icon(t, g, (200, 200))
        made[f"{key}_hover.png"] = lambda t=tone, g=glyph: game_icon(t, g, (200, 200), "hover")
        made[f"{key}_permission.png"] = lambda t=tone, g=glyph: game_icon(t, g, (96, 96))
    for key, (tone, glyph) in LAUNCHERS.items():
        made[f"launcher_{key}.png"] = lambda t=tone, g=glyph: game_icon("light", g, (220, 220))
        made[f"launcher_{key}_selected.png"] = lambda t=tone, g=glyph: game_icon(t, g, (220, 220))
        made[f"launcher_{key}_hover.png"] = lambda t=tone, g=glyph: game_icon(
            "light", g, (220, 220), "hover")
    return made


# The membership centre's banners and card pictures, at their design sizes.
BANNERS = (("dusk", "会员尊享 · 每月能量礼包"), ("night", "星币兑换能量 · 立即前往"))


def banner(kind, caption, seed):
    c = canvas((1460, 200))
    scene(c, kind=kind, seed=seed, hills=True)
    words = canvas((900, 90))
    title(words, caption, fill="gold")
    c.paste(words, 80, 55)
    return c.image()


def shop_picture(size, tone, caption):
    c = canvas(size)
    panel(c, tone=tone)
    if caption:
        words = canvas((size[0] - 40, 60))
        title(words, caption, fill="gold", align="center")
        c.paste(words, 20, 40)
    return c.image()


# The goods that the mailbox's rewards hand out: glyph and plate tone.
REWARDS = {"coin": ("monetization_on", "gold"), "potion": ("science", "rose")}


def reward_icon(glyph, tone):
    c = canvas((160, 160))
    icon(c, glyph, colour=P.WHITE, bg=tone, shape="square", scale=0.6)
    return c.image()


def shop_files():
    made = {f"banner{index}.png": lambda k=kind, t=text, i=index: banner(k, t, 30 + i)
            for index, (kind, text) in enumerate(BANNERS)}
    made["free_card.png"] = lambda: shop_picture((365, 590), "night", "体验会员")
    made["vip_card.png"] = lambda: shop_picture((1130, 590), "dusk", None)
    for key, (glyph, tone) in REWARDS.items():
        made[f"reward_{key}.png"] = lambda g=glyph, t=tone: reward_icon(g, t)
    return made


def payload(name, made):
    if isinstance(made, bytes):
        return made
    if not isinstance(made, Image.Image):
        raise TypeError(f"{name}: nothing drawn")
    return encode_picture(made, os.path.splitext(name)[1].lower())


def build(out):
    engine = engine_digest() + hashlib.sha256(open(__file__, "rb").read()).hexdigest()
    manifest_path = os.path.join(out, ".manifest.json")
    try:
        with open(manifest_path, encoding="utf-8") as source:
            previous = json.load(source)
    except (FileNotFoundError, ValueError):
        previous = {}
    done, drawn = {}, 0
    folders = [(key, files(key)) for key in CHARACTERS] + [("games", game_files()),
                                                           ("shop", shop_files())]
    for key, made in folders:
        for name, make in made.items():
            relative = f"{key}/{name}"
            target = os.path.join(out, relative)
            if previous.get(relative) != engine or not os.path.exists(target):
                write_if_changed(target, payload(relative, make()))
                drawn += 1
            done[relative] = engine
    write_if_changed(manifest_path, json.dumps(done, indent=0, sort_keys=True))
    print(f"media: {len(done)} files for {len(CHARACTERS)} characters and the games; "
          f"drew {drawn}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build(sys.argv[1])
