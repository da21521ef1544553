#!/usr/bin/env python3
"""Makes small hand-weighted models, their galleries and a frame that they recognise.

The networks are written in the ".ncnn.param" and ".ncnn.bin" format, so that every step of the
local back-end runs on real pixels: a colour-blob detector (red is a hero, green a skill, blue a
counter), a pooled colour embedding for heroes, a text map, and a reader of digits drawn in a
3 x 5 cell font. The frame is 1280 x 720 packed BGRA.

Writes, under --out: models/ and common_models/ (for the bundles), game/rules.json, frame.bgra,
expected.json with what the frame holds, and timing/ with a network of random weights of a real
one's size, for timing alone.
"""

import argparse
import json
import struct
from pathlib import Path

import numpy as np

FRAME_WIDTH, FRAME_HEIGHT = 1280, 720
LETTERBOX = 640
CELL = 64  # detector cells, in letterbox pixels
GRID = LETTERBOX // CELL
CLASSES = ["hero", "skill", "counter"]
# Per class, the weight of R, G and B in its score: a colour stands out from grey, black and white.
CLASS_COLOURS = [(1, -0.5, -0.5), (-0.5, 1, -0.5), (-0.5, -0.5, 1)]
SCORE_GAIN, SCORE_BIAS = 20.0, -10.0

EMBED_SIDE, EMBED_CELLS = 224, 4
RGB_MEAN = np.array([123.675, 116.28, 103.53], np.float32)
RGB_SCALE = np.array([0.017124753, 0.017507002, 0.017429193], np.float32)

DIGIT_FONT = {
    "0": ("111", "101", "101", "101", "111"), "1": ("010", "110", "010", "010", "111"),
    "2": ("111", "001", "111", "100", "111"), "3": ("111", "001", "111", "001", "111"),
    "4": ("101", "101", "111", "001", "001"), "5": ("111", "100", "111", "001", "111"),
    "6": ("111", "100", "111", "101", "111"), "7": ("111", "001", "001", "001", "001"),
    "8": ("111", "101", "111", "101", "111"), "9": ("111", "101", "111", "001", "111"),
}
DIGITS = "0123456789"
FONT_CELL = 16  # frame pixels; a line crop 96 high becomes 48, and a cell 8
LINE_POOL = 8
READ_GAIN, BLANK_BIAS = 4.0, 66.0

# Where the frame's contents lie, in frame pixels.
HERO_BOX = [256, 104, 384, 232]
SKILL_BOX = [640, 104, 768, 232]
COUNTER_RECT = [640, 576, 880, 672]
COUNTER_TEXT = "407"
HEROES = {"Ana": "top_left", "Bo": "bottom_right"}
SKILLS = {"Ana_Dash": "vertical", "Bo_Shield": "horizontal"}
FRAME_HERO, FRAME_SKILL = "Ana", "Ana_Dash"


class Network:
    """The layers of one network and its weights, in the order that they are read."""

    def __init__(self):
        self.layers = []
        self.blobs = set()
        self.weights = bytearray()

    def layer(self, kind, name, bottoms, tops, **params):
        self.blobs.update(bottoms)
        self.blobs.update(tops)
        values = " ".join(f"{key.lstrip('k')}={value}" for key, value in params.items())
        self.layers.append(f"{kind} {name} {len(bottoms)} {len(tops)} "
                           f"{' '.join(bottoms + tops)} {values}".rstrip())

    def tagged(self, values):
        self.weights += struct.pack("<I", 0) + np.asarray(values, "<f4").tobytes()

    def plain(self, values):
        self.weights += np.asarray(values, "<f4").tobytes()

    def write(self, folder, stem):
        text = f"7767517\n{len(self.layers)} {len(self.blobs)}\n" + "\n".join(self.layers) + "\n"
        (folder / f"{stem}.ncnn.param").write_text(text)
        (folder / f"{stem}.ncnn.bin").write_bytes(bytes(self.weights))


def detector():
    net = Network()
    cells = GRID * GRID
    net.layer("Input", "input", [], ["in0"], k0=LETTERBOX, k1=LETTERBOX, k2=3)
    net.layer("Split", "split", ["in0"], ["s0", "s1"])
    net.layer("Pooling", "cells", ["s0"], ["cells"], k0=1, k1=CELL, k2=CELL)
    net.layer("Pooling", "whole", ["s1"], ["whole"], k0=1, k4=1)
    scores = np.zeros((len(CLASSES) * cells, 3 * cells), np.float32)
    for k, colour in enumerate(CLASS_COLOURS):
        for c, weight in enumerate(colour):
            for cell in range(cells):
                scores[k * cells + cell, c * cells + cell] = weight * SCORE_GAIN
    net.layer("InnerProduct", "scores", ["cells"], ["scores"], k0=len(CLASSES) * cells, k1=1,
              k2=scores.size, k9=4)
    net.tagged(scores)
    net.plain(np.full(len(CLASSES) * cells, SCORE_BIAS))
    # The boxes are the cells themselves: centre and size in letterbox pixels.
    boxes = np.zeros((4, cells), np.float32)
    for row in range(GRID):
        for col in range(GRID):
            boxes[:, row * GRID + col] = [(col + 0.5) * CELL, (row + 0.5) * CELL, CELL, CELL]
    net.layer("InnerProduct", "boxes", ["whole"], ["boxes"], k0=4 * cells, k1=1, k2=4 * cells * 3)
    net.tagged(np.zeros(4 * cells * 3))
    net.plain(boxes.ravel())
    net.layer("Reshape", "scoremap", ["scores"], ["scoremap"], k0=cells, k1=len(CLASSES))
    net.layer("Reshape", "boxmap", ["boxes"], ["boxmap"], k0=cells, k1=4)
    net.layer("Concat", "out", ["boxmap", "scoremap"], ["out0"], k0=0)
    return net


def embedder():
    net = Network()
    pool = EMBED_SIDE // EMBED_CELLS
    net.layer("Input", "input", [], ["in0"], k0=EMBED_SIDE, k1=EMBED_SIDE, k2=3)
    # The colours pass unchanged; the layer gives the network weights to load.
    net.layer("Convolution", "colours", ["in0"], ["colours"], k0=3, k1=1, k5=0, k6=9)
    net.tagged(np.eye(3))
    net.layer("Pooling", "cells", ["colours"], ["cells"], k0=1, k1=pool, k2=pool)
    net.layer("Reshape", "flat", ["cells"], ["out0"], k0=3 * EMBED_CELLS * EMBED_CELLS)
    return net


def text_map():
    net = Network()
    net.layer("Input", "input", [], ["in0"], k2=3)
    net.layer("Convolution", "map", ["in0"], ["out0"], k0=1, k1=1, k5=1, k6=3, k9=4)
    net.tagged([1.0, 1.0, 1.0])
    net.plain([-1.0])
    return net


def digit_reader():
    """A template of each digit over a window of pooled cells: 3 wide, the 5 font rows and one
    empty row. The blank wins wherever no digit matches every cell."""
    net = Network()
    classes = 1 + len(DIGITS) + 1
    net.layer("Input", "input", [], ["in0"], k1=48, k2=3)
    net.layer("Convolution", "grey", ["in0"], ["grey"], k0=1, k1=1, k5=0, k6=3)
    net.tagged([1 / 3, 1 / 3, 1 / 3])
    net.layer("Pooling", "cells", ["grey"], ["cells"], k0=1, k1=LINE_POOL, k2=LINE_POOL)
    kernel = np.zeros((classes, 1, 6, 3), np.float32)
    bias = np.zeros(classes, np.float32)
    bias[0] = BLANK_BIAS
    bias[-1] = -1000
    for index, digit in enumerate(DIGITS, start=1):
        for row, cells in enumerate(DIGIT_FONT[digit]):
            kernel[index, 0, row] = [READ_GAIN if cell == "1" else -READ_GAIN for cell in cells]
        kernel[index, 0, 5] = -READ_GAIN
    net.layer("Convolution", "classes", ["cells"], ["logits"], k0=classes, k1=3, k11=6, k5=1,
              k6=kernel.size)
    net.tagged(kernel)
    net.plain(bias)
    net.layer("Softmax", "probabilities", ["logits"], ["probabilities"], k0=0, k1=1)
    net.layer("Permute", "steps", ["probabilities"], ["out0"], k0=3)
    return net


def timing_net():
    """Four 3 x 3 convolutions with ReLU from a 320 x 320 input, 16 to 64 channels, the middle two
    halving the size: about half a billion multiply-adds of random weights."""
    net = Network()
    rng = np.random.default_rng(7)
    net.layer("Input", "input", [], ["in0"], k0=320, k1=320, k2=3)
    bottom, channels = "in0", 3
    for index, (width, stride) in enumerate([(16, 1), (32, 2), (64, 2), (64, 1)]):
        top = "out0" if index == 3 else f"conv{index}"
        weights = rng.normal(0, (2 / (9 * channels)) ** 0.5, (width, channels, 3, 3))
        net.layer("Convolution", top, [bottom], [top], k0=width, k1=3, k3=stride, k4=1, k5=1,
                  k6=weights.size, k9=1)
        net.tagged(weights)
        net.plain(np.zeros(width))
        bottom, channels = top, width
    return net


def hero_icon(name, side=128):
    icon = np.zeros((side, side, 3), np.float32)
    icon[:] = (255, 0, 0)
    half = side // 2
    if HEROES[name] == "top_left":
        icon[:half, :half] = 255
    else:
        icon[half:, half:] = 255
    return icon


def skill_icon(label, side=128):
    icon = np.zeros((side, side, 3), np.float32)
    icon[:] = (0, 255, 0)
    stripes = np.arange(side) // 16 % 3 == 0
    if SKILLS[label] == "vertical":
        icon[:, stripes] = 0
    else:
        icon[stripes, :] = 0
    return icon


def embedding(icon):
    side = icon.shape[0] // EMBED_CELLS
    pooled = icon.reshape(EMBED_CELLS, side, EMBED_CELLS, side, 3).mean(axis=(1, 3))
    normalised = (pooled - RGB_MEAN) * RGB_SCALE
    vector = normalised.transpose(2, 0, 1).ravel()
    return vector / np.linalg.norm(vector)


def hog(icon):
    """The descriptor of the local skill matcher, for the square at the icon's top centre."""
    cols = icon.shape[1]
    x0, side = round(cols / 4), min(max(round(3 * cols / 4) - round(cols / 4), 1), icon.shape[0])
    region = icon[:side, x0:x0 + side]
    grey = region @ np.array([0.299, 0.587, 0.114], np.float32)
    index = (np.arange(64) * side / 64).astype(int)
    grey = grey[np.ix_(index, index)]
    cells = np.zeros((8, 8, 9))
    for r in range(1, 63):
        for c in range(1, 63):
            gx, gy = grey[r, c + 1] - grey[r, c - 1], grey[r + 1, c] - grey[r - 1, c]
            magnitude = np.hypot(gx, gy)
            if magnitude <= 0:
                continue
            angle = np.degrees(np.arctan2(gy, gx)) % 180
            b = angle * 0.05
            b0, fb = int(np.floor(b)), b - np.floor(b)
            yc, xc = (r + 0.5) / 8 - 0.5, (c + 0.5) / 8 - 0.5
            cy0, cx0 = int(np.floor(yc)), int(np.floor(xc))
            fy, fx = yc - cy0, xc - cx0
            for dy in (0, 1):
                for dx in (0, 1):
                    w = (fy if dy else 1 - fy) * (fx if dx else 1 - fx)
                    cy, cx = cy0 + dy, cx0 + dx
                    if w and 0 <= cy < 8 and 0 <= cx < 8:
                        cells[cy, cx, b0 % 9] += (1 - fb) * w * magnitude
                        cells[cy, cx, (b0 + 1) % 9] += fb * w * magnitude
    blocks = []
    for by in range(7):
        for bx in range(7):
            block = np.concatenate([cells[by, bx], cells[by, bx + 1], cells[by + 1, bx],
                                    cells[by + 1, bx + 1]])
            block = _unit(np.minimum(_unit(block), 0.2))
            blocks.append(block)
    return _unit(np.concatenate(blocks)).astype(np.float32)


def _unit(values):
    norm = np.sqrt(np.sum(values.astype(np.float64) ** 2))
    return values / norm if norm > 1e-12 else values * 0


def frame():
    pixels = np.zeros((FRAME_HEIGHT, FRAME_WIDTH, 3), np.float32)
    x1, y1, x2, y2 = HERO_BOX
    pixels[y1:y2, x1:x2] = hero_icon(FRAME_HERO, x2 - x1)
    x1, y1, x2, y2 = SKILL_BOX
    pixels[y1:y2, x1:x2] = skill_icon(FRAME_SKILL, x2 - x1)
    left, top = COUNTER_RECT[0] + FONT_CELL, COUNTER_RECT[1]
    for position, digit in enumerate(COUNTER_TEXT):
        for row, cells in enumerate(DIGIT_FONT[digit]):
            for col, cell in enumerate(cells):
                if cell == "1":
                    x = left + (4 * position + col) * FONT_CELL
                    y = top + row * FONT_CELL
                    pixels[y:y + FONT_CELL, x:x + FONT_CELL] = 255
    bgra = np.empty((FRAME_HEIGHT, FRAME_WIDTH, 4), np.uint8)
    bgra[..., :3] = pixels[..., ::-1]
    bgra[..., 3] = 255
    return bgra


def save_labels(path, labels):
    np.save(path, np.array(labels))


def rules():
    x1, y1, x2, y2 = COUNTER_RECT
    rect = [x1 / FRAME_WIDTH, y1 / FRAME_HEIGHT, (x2 - x1) / FRAME_WIDTH, (y2 - y1) / FRAME_HEIGHT]
    return {
        "min_confidence": 0.4,
        "class_names": CLASSES,
        "classes": {
            "hero": {"read": "hero", "field": "heroes", "min_score": 0.5},
            "skill": {"read": "skill", "field": "skills", "min_score": 0.5},
        },
        "regions": {
            "counter": {"read": "text", "field": "counters", "rect": rect, "mode": "rec_only",
                        "pattern": "\\d+"},
        },
    }


def write(out):
    models, common, game, timing = (out / "models", out / "common_models", out / "game",
                                    out / "timing")
    for folder in (models, common, game, timing):
        folder.mkdir(parents=True, exist_ok=True)
    detector().write(models, "yolo")
    (models / "classes.txt").write_text("\n".join(CLASSES) + "\n")
    embedder().write(models, "rag")
    np.save(models / "hero_lib.emb.npy", np.stack([embedding(hero_icon(n)) for n in HEROES]))
    save_labels(models / "hero_lib.labels.npy", list(HEROES))
    np.save(models / "skill_lib.feats.npy", np.stack([hog(skill_icon(s)) for s in SKILLS]))
    save_labels(models / "skill_lib.labels.npy", list(SKILLS))
    text_map().write(common, "ocr_det")
    digit_reader().write(common, "ocr_rec")
    timing_net().write(timing, "backbone")
    (common / "ocr_dict.txt").write_text("\n".join(DIGITS) + "\n")
    (game / "rules.json").write_text(json.dumps(rules(), indent=4) + "\n")
    (out / "frame.bgra").write_bytes(frame().tobytes())
    hero, skill = FRAME_SKILL.split("_", 1)
    expected = {"width": FRAME_WIDTH, "height": FRAME_HEIGHT, "hero": {"name": FRAME_HERO,
                "bbox": HERO_BOX}, "skill": {"hero_name": hero, "skill_name": skill,
                "bbox": SKILL_BOX}, "counter": COUNTER_TEXT}
    (out / "expected.json").write_text(json.dumps(expected, indent=4) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", type=Path, required=True)
    write(parser.parse_args().out)


if __name__ == "__main__":
    main()
