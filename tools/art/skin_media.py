#!/usr/bin/env python3
"""Draws the local server's skin media: for each character, one picture per skin of its wardrobe
and a short video for the skins that move, in the character's media folder.

  skin_media.py OUT    draw what is missing or changed into OUT/<character>/skin<N>.jpg|mp4"""

import hashlib
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import clip  # noqa: E402
import media  # noqa: E402
from canvas import Canvas  # noqa: E402
from draw import portrait, scene  # noqa: E402
from generate import encode_picture, engine_digest, write_if_changed  # noqa: E402

# Per skin number: the scene it stands in, its backdrop tone and whether it has a video.
SKINS = {
    0: ("dusk", "rose", False),
    1: ("day", "light", False),
    2: ("night", "brand", True),
    3: ("dusk", "gold", False),
    4: ("day", "mint", True),
    5: ("night", "rose", False),
}
SIZE = (1280, 720)
VIDEO_SIZE = (640, 360)


def still(c, hair, bg, kind, accessory, seed, scale=1.0):
    """The skin's scene with the character to the right, leaving the left for the skin page."""
    scene(c, kind=kind, seed=seed)
    side = int(c.width * 0.39)
    figure = Canvas(side, side, 1)
    portrait(figure, hair=hair, bg=bg, accessory=accessory, ring=False)
    c.paste(figure, int(c.width * 0.58), int(c.height * 0.19))


def picture(key, number):
    hair, _, _, accessory, _ = media.CHARACTERS[key]
    kind, bg, _ = SKINS[number]
    c = Canvas(SIZE[0], SIZE[1], 1)
    still(c, hair, bg, kind, accessory, seed=number * 7 + len(key))
    return encode_picture(c.image(), ".jpg")


def video(key, number):
    hair, _, _, accessory, notes = media.CHARACTERS[key]
    kind, bg, _ = SKINS[number]
    slides = [(still, dict(hair=hair, bg=bg, kind=kind, accessory=accessory, seed=number + step))
              for step in range(2)]
    return clip.slideshow(slides, size=VIDEO_SIZE, seconds_each=1.5, fade_seconds=0.5,
                          notes=notes)


def files(key):
    made = {}
    for number, (_, _, moves) in SKINS.items():
        made[f"skin{number}.jpg"] = lambda n=number: picture(key, n)
        if moves:
            made[f"skin{number}.mp4"] = lambda n=number: video(key, n)
    return made


def build(out):
    engine = engine_digest() + hashlib.sha256(open(__file__, "rb").read()).hexdigest()
    manifest_path = os.path.join(out, ".skin_manifest.json")
    try:
        with open(manifest_path, encoding="utf-8") as source:
            previous = json.load(source)
    except (FileNotFoundError, ValueError):
        previous = {}
    done, drawn = {}, 0
    for key in media.CHARACTERS:
        for name, make in files(key).items():
            relative = f"{key}/{name}"
            target = os.path.join(out, relative)
            if previous.get(relative) != engine or not os.path.exists(target):
                write_if_changed(target, make())
                drawn += 1
            done[relative] = engine
    write_if_changed(manifest_path, json.dumps(done, indent=0, sort_keys=True))
    print(f"skin media: {len(done)} files for {len(media.CHARACTERS)} characters; drew {drawn}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build(sys.argv[1])
