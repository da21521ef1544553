#!/usr/bin/env python3
"""Builds the desktop pet's character: fifteen meshes drawn with the program's art, rigged with
rotation and warp deformers over parameters, two idle motions that blink on their own, physics for
the hair and a pose, in the model settings layout the pet reads and the binary model format
("LPUP", version 1) its engine loads.

  pet_model.py folder OUT [--hair NAME] [--outfit NAME]   write one unpacked model into OUT
  pet_model.py media OUT                                  write OUT/<character>/pet_a.zip, pet_b.zip
"""

import argparse
import io
import json
import math
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

import palette as P  # noqa: E402
from canvas import Canvas, mix  # noqa: E402

CANVAS_W, CANVAS_H = 1200, 2400  # pixels; the origin is the canvas centre
PPU = 1200  # pixels per unit: the canvas is 1 × 2 units
ATLAS_SCALE = 0.5  # texture pixels per canvas pixel
ATLAS_WIDTH = 1024
PAD = 4
MODEL = "pet"
FORMAT_VERSION = 1

# The characters of the local server, by folder: hair, outfit of the first and second model.
CHARACTERS = {
    "lin": ("violet", "brand", "rose"),
    "lan": ("sky", "mint", "brand"),
    "yu": ("night", "brand", "mint"),
    "yang": ("gold", "rose", "brand"),
    "xing": ("rose", "brand", "gold"),
    "mo": ("mint", "mint", "rose"),
}

PARAMETERS = [
    # id, minimum, maximum, default
    ("ParamAngleX", -30, 30, 0), ("ParamAngleY", -30, 30, 0), ("ParamAngleZ", -30, 30, 0),
    ("ParamBodyAngleX", -10, 10, 0), ("ParamBreath", 0, 1, 0),
    ("ParamEyeLOpen", 0, 1, 1), ("ParamEyeROpen", 0, 1, 1),
    ("ParamEyeBallX", -1, 1, 0), ("ParamEyeBallY", -1, 1, 0),
    ("ParamBrowLY", -1, 1, 0), ("ParamBrowRY", -1, 1, 0), ("ParamMouthForm", -1, 1, 0),
    ("ParamHairFront", -1, 1, 0), ("ParamHairBack", -1, 1, 0),
    ("ParamArmLA", -10, 10, 0), ("ParamArmRA", -10, 10, 0),
]
PARAM_INDEX = {p[0]: i for i, p in enumerate(PARAMETERS)}

PARTS = [("PartCore", -1), ("PartHairBack", 0), ("PartBody", 0), ("PartArmL", 0),
         ("PartArmR", 0), ("PartFace", 0), ("PartEyes", 5), ("PartHairFront", 5)]
PART_INDEX = {p[0]: i for i, p in enumerate(PARTS)}


def units(x, y):
    """Canvas pixels (y down) to model units (y up, origin at the centre)."""
    return (x - CANVAS_W / 2) / PPU, (CANVAS_H / 2 - y) / PPU


# Deformer origins and boxes in canvas pixels.
BODY_ORIGIN = (600, 1700)
NECK = (600, 1000)
HAIR_TOP = (600, 300)
FACE_BOX = (230, 150, 970, 1100)  # x0, y0, x1, y1
FACE_CELLS = 3
SHOULDER_L, SHOULDER_R = (372, 1090), (828, 1090)


def local_to(origin, x, y):
    """Canvas pixels to the local units of a rotation whose origin is `origin` (canvas pixels)."""
    ox, oy = units(*origin)
    ux, uy = units(x, y)
    return ux - ox, uy - oy


def face_uv(x, y):
    x0, y0, x1, y1 = FACE_BOX
    return (x - x0) / (x1 - x0), (y1 - y) / (y1 - y0)


# ---- drawing -------------------------------------------------------------------------------

def draw_hair_back(c, hair, _outfit):
    dark, light = P.HAIR[hair]
    w, h = c.width, c.height
    shape = np.maximum(c.ellipse(w / 2, h * 0.22, w * 0.48, h * 0.21),
                       c.rrect(w * 0.04, h * 0.2, w * 0.96, h * 0.99, w * 0.3))
    c.fill(shape, c.vertical(0, h, [(0, light), (0.5, dark), (1, mix(dark, P.NIGHT, 0.3))]))
    for k in range(5):
        x = w * (0.18 + 0.16 * k)
        c.fill(c.line(x, h * 0.3, x + w * 0.02, h * 0.95, w * 0.012), mix(dark, P.NIGHT, 0.35), 0.5)


def draw_body(c, _hair, outfit):
    top, bottom, _ = P.TONES[outfit]
    w, h = c.width, c.height
    neck = c.rrect(w * 0.4, 0, w * 0.6, h * 0.16, w * 0.05)
    c.fill(neck, c.vertical(0, h * 0.16, [(0, P.SKIN_SHADE), (1, P.SKIN)]))
    dress = c.polygon([(w * 0.22, h * 0.12), (w * 0.78, h * 0.12), (w * 0.9, h * 0.45),
                       (w * 1.0, h * 0.99), (w * 0.0, h * 0.99), (w * 0.1, h * 0.45)])
    c.fill(dress, c.vertical(h * 0.1, h, [(0, top), (1, bottom)]))
    collar = c.polygon([(w * 0.36, h * 0.12), (w * 0.64, h * 0.12), (w * 0.5, h * 0.2)])
    c.fill(collar, P.WHITE)
    c.fill(c.rrect(w * 0.12, h * 0.43, w * 0.88, h * 0.47, h * 0.01), P.WHITE, 0.8)
    c.fill(c.circle(w * 0.5, h * 0.3, w * 0.035), P.GOLD)


def draw_arm(c, _hair, outfit):
    top, bottom, _ = P.TONES[outfit]
    w, h = c.width, c.height
    skin = c.vertical(0, h, [(0, P.SKIN_SHADE), (1, P.SKIN)])
    c.fill(c.rrect(w * 0.2, h * 0.1, w * 0.8, h * 0.99, w * 0.3), skin)
    sleeve = c.vertical(0, h * 0.42, [(0, top), (1, bottom)])
    c.fill(c.rrect(w * 0.05, 0, w * 0.95, h * 0.42, w * 0.4), sleeve)


def draw_face(c, _hair, _outfit):
    w, h = c.width, c.height
    skin = np.maximum(c.ellipse(w / 2, h * 0.45, w * 0.46, h * 0.42),
                      c.polygon([(w * 0.1, h * 0.5), (w * 0.9, h * 0.5), (w * 0.5, h * 0.99)]))
    skin = np.maximum(skin, np.maximum(c.ellipse(w * 0.05, h * 0.5, w * 0.06, h * 0.08),
                                       c.ellipse(w * 0.95, h * 0.5, w * 0.06, h * 0.08)))
    c.fill(skin, c.vertical(0, h, [(0, P.SKIN), (0.85, P.SKIN), (1, P.SKIN_SHADE)]))
    for x in (0.24, 0.76):
        c.fill(c.ellipse(w * x, h * 0.68, w * 0.09, h * 0.04), P.BLUSH)


def draw_eye_white(c, _hair, _outfit):
    w, h = c.width, c.height
    c.fill(c.ellipse(w / 2, h / 2, w * 0.47, h * 0.45), P.WHITE)


def draw_iris(c, hair, _outfit):
    eye = P.EYES[hair]
    w, h = c.width, c.height
    shade = c.vertical(0, h, [(0, mix(eye, P.NIGHT, 0.4)), (1, mix(eye, P.WHITE, 0.3))])
    c.fill(c.ellipse(w / 2, h / 2, w * 0.46, h * 0.46), shade)
    c.fill(c.ellipse(w / 2, h * 0.52, w * 0.2, h * 0.2), mix(eye, P.NIGHT, 0.7))
    c.fill(c.circle(w * 0.36, h * 0.33, w * 0.12), P.WHITE)


def draw_lash(c, _hair, _outfit):
    w, h = c.width, c.height
    points = [(w * (0.04 + 0.92 * t), h * (0.8 - 0.6 * math.sin(math.pi * t))) for t in
              np.linspace(0, 1, 12)]
    c.fill(c.polyline(points, h * 0.28), P.INK_WARM)


def draw_brow(c, hair, _outfit):
    dark, _ = P.HAIR[hair]
    w, h = c.width, c.height
    c.fill(c.line(w * 0.1, h * 0.7, w * 0.9, h * 0.35, h * 0.45), mix(dark, P.NIGHT, 0.2))


def draw_mouth(c, _hair, _outfit):
    w, h = c.width, c.height
    points = [(w * (0.1 + 0.8 * t), h * (0.3 + 0.4 * math.sin(math.pi * t))) for t in
              np.linspace(0, 1, 10)]
    c.fill(c.polyline(points, h * 0.22), P.CORAL)


def draw_hair_front(c, hair, _outfit):
    dark, light = P.HAIR[hair]
    w, h = c.width, c.height
    cap = c.ellipse(w / 2, h * 0.3, w * 0.5, h * 0.3)
    fringe = [(0, h * 0.3)]
    for k in range(7):
        x = w * (k + 0.5) / 7
        fringe += [(x, h * (0.95 if k % 2 else 0.8)), (w * (k + 1) / 7, h * 0.45)]
    fringe += [(w, h * 0.3)]
    shape = np.maximum(cap, c.polygon(fringe))
    sides = np.maximum(c.rrect(0, h * 0.2, w * 0.12, h * 0.99, w * 0.06),
                       c.rrect(w * 0.88, h * 0.2, w, h * 0.99, w * 0.06))
    c.fill(np.maximum(shape, sides), c.vertical(0, h, [(0, light), (1, dark)]))
    c.fill(c.ellipse(w * 0.35, h * 0.2, w * 0.14, h * 0.05), (255, 255, 255, 90))


# ---- rig -----------------------------------------------------------------------------------

class Mesh:
    def __init__(self, name, box, draw, parent, part, order, grid=(2, 2), masks=()):
        self.name, self.box, self.draw = name, box, draw
        self.parent, self.part, self.order, self.grid, self.masks = parent, part, order, grid, masks
        self.bindings = []  # (parameter, keys)
        self.shape = None  # function(keyform values) -> list of canvas pixel points

    def vertices(self):
        """The rest grid in canvas pixels, row by row from the top."""
        x0, y0, x1, y1 = self.box
        cols, rows = self.grid
        return [(x0 + (x1 - x0) * c / cols, y0 + (y1 - y0) * r / rows)
                for r in range(rows + 1) for c in range(cols + 1)]


def eye_closing(box):
    """Open: the rest grid; closed: flattened onto a line a quarter up from the bottom."""
    def shape(points, values):
        t = values["ParamEyeOpen"]
        line = box[1] + (box[3] - box[1]) * 0.72
        return [(x, line + (y - line) * t) for x, y in points]
    return shape


def lash_closing(box):
    def shape(points, values):
        t = values["ParamEyeOpen"]
        centre = (box[1] + box[3]) / 2
        drop = (1 - t) * (box[3] - box[1]) * 1.25
        return [(x, centre + (y - centre) * (0.5 + 0.5 * t) + drop) for x, y in points]
    return shape


def make_meshes():
    eye_l, eye_r = (440, 640, 570, 760), (630, 640, 760, 760)
    meshes = [
        Mesh("ArtMeshHairBack", (250, 200, 950, 1500), draw_hair_back, "HairBackSway",
             "PartHairBack", 100, (3, 4)),
        Mesh("ArtMeshArmL", (300, 1060, 450, 1900), draw_arm, "ArmLRotation", "PartArmL", 250,
             (1, 4)),
        Mesh("ArtMeshArmR", (750, 1060, 900, 1900), draw_arm, "ArmRRotation", "PartArmR", 250,
             (1, 4)),
        Mesh("ArtMeshBody", (330, 900, 870, 2390), draw_body, "BodyRotation", "PartBody", 300,
             (3, 5)),
        Mesh("ArtMeshFace", (350, 330, 850, 1040), draw_face, "FaceWarp", "PartFace", 400, (4, 4)),
        Mesh("ArtMeshEyeWhiteL", eye_l, draw_eye_white, "FaceWarp", "PartEyes", 500, (4, 2)),
        Mesh("ArtMeshEyeWhiteR", eye_r, draw_eye_white, "FaceWarp", "PartEyes", 500, (4, 2)),
        Mesh("ArtMeshIrisL", (468, 632, 542, 768), draw_iris, "FaceWarp", "PartEyes", 510, (2, 2),
             masks=("ArtMeshEyeWhiteL",)),
        Mesh("ArtMeshIrisR", (658, 632, 732, 768), draw_iris, "FaceWarp", "PartEyes", 510, (2, 2),
             masks=("ArtMeshEyeWhiteR",)),
        Mesh("ArtMeshLashL", (428, 612, 582, 668), draw_lash, "FaceWarp", "PartEyes", 520, (4, 1)),
        Mesh("ArtMeshLashR", (618, 612, 772, 668), draw_lash, "FaceWarp", "PartEyes", 520, (4, 1)),
        Mesh("ArtMeshBrowL", (445, 555, 565, 600), draw_brow, "FaceWarp", "PartEyes", 530, (2, 1)),
        Mesh("ArtMeshBrowR", (635, 555, 755, 600), draw_brow, "FaceWarp", "PartEyes", 530, (2, 1)),
        Mesh("ArtMeshMouth", (560, 855, 640, 900), draw_mouth, "FaceWarp", "PartFace", 540, (2, 1)),
        Mesh("ArtMeshHairFront", (320, 220, 880, 610), draw_hair_front, "HairFrontSway",
             "PartHairFront", 600, (4, 3)),
    ]
    by_name = {m.name: m for m in meshes}
    for side, box in (("L", eye_l), ("R", eye_r)):
        white = by_name[f"ArtMeshEyeWhite{side}"]
        white.bindings = [(f"ParamEye{side}Open", [0, 1])]
        white.shape = eye_closing(box)
        lash = by_name[f"ArtMeshLash{side}"]
        lash.bindings = [(f"ParamEye{side}Open", [0, 1])]
        lash.shape = lash_closing(lash.box)
        iris = by_name[f"ArtMeshIris{side}"]
        iris.bindings = [("ParamEyeBallX", [-1, 0, 1]), ("ParamEyeBallY", [-1, 0, 1])]
        iris.shape = lambda points, v: [(x + 34 * v["ParamEyeBallX"], y - 22 * v["ParamEyeBallY"])
                                        for x, y in points]
        brow = by_name[f"ArtMeshBrow{side}"]
        brow.bindings = [(f"ParamBrow{side}Y", [-1, 0, 1])]
        brow.shape = (lambda s: lambda points, v: [(x, y - 18 * v[f"ParamBrow{s}Y"])
                                                   for x, y in points])(side)
    mouth = by_name["ArtMeshMouth"]
    mouth.bindings = [("ParamMouthForm", [-1, 0, 1])]
    mouth.shape = lambda points, v: [
        (x, y - 10 * v["ParamMouthForm"] * (1 if abs(x - 600) > 20 else -0.5)) for x, y in points]
    body = by_name["ArtMeshBody"]
    body.bindings = [("ParamBreath", [0, 1])]
    body.shape = lambda points, v: [(600 + (x - 600) * (1 + 0.015 * v["ParamBreath"] * (y < 1500)),
                                     y - 6 * v["ParamBreath"] * (y < 1500)) for x, y in points]
    return meshes


def rotation(name, parent, part, origin_of, binding, keys_angles):
    """A rotation deformer: origin_of(parent) gives its origin in the parent's coordinates."""
    return {"name": name, "kind": 0, "parent": parent, "part": part, "origin": origin_of,
            "binding": binding, "angles": keys_angles}


def make_deformers():
    face_x0, face_y0, face_x1, face_y1 = FACE_BOX
    return [
        rotation("BodyRotation", None, "PartBody", units(*BODY_ORIGIN), "ParamBodyAngleX",
                 ([-10, 0, 10], [-3, 0, 3])),
        rotation("HeadRotation", "BodyRotation", "PartFace", local_to(BODY_ORIGIN, *NECK),
                 "ParamAngleZ", ([-30, 0, 30], [-12, 0, 12])),
        {"name": "FaceWarp", "kind": 1, "parent": "HeadRotation", "part": "PartFace"},
        rotation("HairBackSway", "HeadRotation", "PartHairBack", local_to(NECK, *HAIR_TOP),
                 "ParamHairBack", ([-1, 0, 1], [-5, 0, 5])),
        rotation("HairFrontSway", "FaceWarp", "PartHairFront", face_uv(600, 240),
                 "ParamHairFront", ([-1, 0, 1], [-4, 0, 4])),
        rotation("ArmLRotation", "BodyRotation", "PartArmL", local_to(BODY_ORIGIN, *SHOULDER_L),
                 "ParamArmLA", ([-10, 0, 10], [-8, 0, 8])),
        rotation("ArmRRotation", "BodyRotation", "PartArmR", local_to(BODY_ORIGIN, *SHOULDER_R),
                 "ParamArmRA", ([-10, 0, 10], [8, 0, -8])),
    ]


ROTATION_ORIGINS = {"BodyRotation": BODY_ORIGIN, "HeadRotation": NECK, "HairBackSway": HAIR_TOP,
                    "ArmLRotation": SHOULDER_L, "ArmRRotation": SHOULDER_R}


def to_parent(mesh_or_parent, x, y):
    """A canvas pixel point in the coordinates of the deformer `mesh_or_parent`."""
    if mesh_or_parent == "FaceWarp":
        return face_uv(x, y)
    if mesh_or_parent == "HairFrontSway":
        # A rotation inside the warp: local units around its origin.
        return local_to((600, 240), x, y)
    return local_to(ROTATION_ORIGINS[mesh_or_parent], x, y)


def face_warp_keyforms():
    """The face grid in HeadRotation units for ParamAngleX × ParamAngleY, both at −30, 0, 30."""
    x0, y0, x1, y1 = FACE_BOX
    out = []
    for ay in (-30, 0, 30):
        for ax in (-30, 0, 30):
            points = []
            for r in range(FACE_CELLS + 1):  # from the bottom
                for col in range(FACE_CELLS + 1):
                    u, v = col / FACE_CELLS, r / FACE_CELLS
                    x = x0 + (x1 - x0) * u
                    y = y1 - (y1 - y0) * v
                    bulge_u = math.sin(math.pi * u)
                    bulge_v = math.sin(math.pi * v)
                    # Turning: the middle of the face travels further than its rim.
                    x += ax / 30 * (18 + 40 * bulge_u * bulge_v)
                    y -= ay / 30 * (12 + 28 * bulge_u * bulge_v)
                    points.extend(local_to(NECK, x, y))
            out.append(points)
    return out


# ---- texture atlas -------------------------------------------------------------------------

def pack(meshes):
    """Shelf packing of every mesh's picture; returns its rectangle in atlas pixels."""
    placed, x, y, shelf = {}, PAD, PAD, 0
    for m in sorted(meshes, key=lambda m: -(m.box[3] - m.box[1])):
        w = math.ceil((m.box[2] - m.box[0]) * ATLAS_SCALE)
        h = math.ceil((m.box[3] - m.box[1]) * ATLAS_SCALE)
        if x + w + PAD > ATLAS_WIDTH:
            x, y, shelf = PAD, y + shelf + PAD, 0
        placed[m.name] = (x, y, w, h)
        x, shelf = x + w + PAD, max(shelf, h)
    height = (y + shelf + PAD + 3) // 4 * 4
    return placed, height


def draw_atlas(meshes, hair, outfit):
    placed, height = pack(meshes)
    atlas = np.zeros((height, ATLAS_WIDTH, 4), dtype=np.float32)
    for m in meshes:
        x, y, w, h = placed[m.name]
        c = Canvas(m.box[2] - m.box[0], m.box[3] - m.box[1], ATLAS_SCALE)
        m.draw(c, hair, outfit)
        tile = c.px[:h, :w]
        atlas[y:y + tile.shape[0], x:x + tile.shape[1]] = tile
    alpha = atlas[..., 3:4]
    colour = np.where(alpha > 1e-6, atlas[..., :3] / np.maximum(alpha, 1e-6), 0.0)
    from PIL import Image
    rgba = np.concatenate([colour, alpha], axis=-1)
    image = Image.fromarray(np.round(np.clip(rgba, 0, 1) * 255).astype(np.uint8), "RGBA")
    return image, placed, height


# ---- binary model --------------------------------------------------------------------------

class Writer:
    def __init__(self):
        self.out = io.BytesIO()

    def u8(self, v):
        self.out.write(struct.pack("<B", v))

    def u16(self, v):
        self.out.write(struct.pack("<H", v))

    def u32(self, v):
        self.out.write(struct.pack("<I", v))

    def i32(self, v):
        self.out.write(struct.pack("<i", v))

    def f32(self, *values):
        self.out.write(struct.pack(f"<{len(values)}f", *values))

    def text(self, s):
        data = s.encode("utf-8")
        self.u16(len(data))
        self.out.write(data)

    def grid(self, bindings):
        self.u32(len(bindings))
        for parameter, keys in bindings:
            self.i32(PARAM_INDEX[parameter])
            self.u32(len(keys))
            self.f32(*keys)


def keyform_values(bindings):
    """Each keyform's parameter values, the first binding fastest."""
    ordered = [{}]
    for parameter, keys in bindings:
        ordered = [dict(o, **{parameter: k}) for k in keys for o in ordered]
    return ordered


def write_model(meshes, placed, height):
    deformers = make_deformers()
    names = [d["name"] for d in deformers]
    w = Writer()
    w.out.write(b"LPUP")
    w.u32(FORMAT_VERSION)
    w.u32(0)
    w.f32(CANVAS_W, CANVAS_H, CANVAS_W / 2, CANVAS_H / 2, PPU)
    w.u32(len(PARAMETERS))
    for pid, lo, hi, default in PARAMETERS:
        w.text(pid)
        w.f32(lo, hi, default)
    w.u32(len(PARTS))
    for name, parent in PARTS:
        w.text(name)
        w.f32(1.0)
        w.i32(parent)
    w.u32(len(deformers))
    for d in deformers:
        w.text(d["name"])
        w.u8(d["kind"])
        w.i32(names.index(d["parent"]) if d["parent"] else -1)
        w.i32(PART_INDEX[d["part"]])
        if d["kind"] == 1:
            w.u32(FACE_CELLS)
            w.u32(FACE_CELLS)
            w.grid([("ParamAngleX", [-30, 0, 30]), ("ParamAngleY", [-30, 0, 30])])
            for points in face_warp_keyforms():
                w.f32(1.0)
                w.f32(*points)
        else:
            keys, angles = d["angles"]
            w.grid([(d["binding"], keys)])
            for angle in angles:
                w.f32(1.0)
                w.f32(d["origin"][0], d["origin"][1], angle, 1.0)
    mesh_names = [m.name for m in meshes]
    w.u32(len(meshes))
    for m in meshes:
        w.text(m.name)
        w.i32(names.index(m.parent))
        w.i32(PART_INDEX[m.part])
        w.u32(0)
        w.i32(m.order)
        w.u8(0)
        rest = m.vertices()
        w.u32(len(rest))
        ax, ay, aw, ah = placed[m.name]
        x0, y0, x1, y1 = m.box
        uvs = []
        for x, y in rest:
            uvs += [(ax + (x - x0) / (x1 - x0) * aw) / ATLAS_WIDTH,
                    (ay + (y - y0) / (y1 - y0) * ah) / height]
        w.f32(*uvs)
        cols, rows = m.grid
        indices = []
        for r in range(rows):
            for c in range(cols):
                a = r * (cols + 1) + c
                b, d, e = a + 1, a + cols + 1, a + cols + 2
                indices += [a, d, b, b, d, e]
        w.u32(len(indices))
        for i in indices:
            w.u16(i)
        w.u32(len(m.masks))
        for mask in m.masks:
            w.i32(mesh_names.index(mask))
        w.grid(m.bindings)
        for values in keyform_values(m.bindings):
            named = dict(values)
            if m.name.startswith(("ArtMeshEyeWhite", "ArtMeshLash")):
                named["ParamEyeOpen"] = next(iter(values.values()))
            points = m.shape(rest, named) if m.shape else rest
            w.f32(1.0)
            flat = []
            for x, y in points:
                flat.extend(to_parent(m.parent, x, y))
            w.f32(*flat)
    return w.out.getvalue()


# ---- motions, physics, pose, settings ------------------------------------------------------

def curve(pid, points, target="Parameter"):
    """A curve of linear segments through (time, value) points."""
    segments = [points[0][0], points[0][1]]
    for t, v in points[1:]:
        segments += [0, t, v]
    return {"Target": target, "Id": pid, "Segments": segments}


def blink(at):
    return [(at, 1), (at + 0.08, 0), (at + 0.16, 0), (at + 0.3, 1)]


def idle_motion(duration, blinks, sway, brow):
    eye = [(0, 1)]
    for at in blinks:
        eye += blink(at)
    eye.append((duration, 1))
    curves = [curve("ParamEyeLOpen", eye), curve("ParamEyeROpen", eye),
              curve("ParamArmLA", [(0, 0), (duration / 2, sway), (duration, 0)]),
              curve("ParamArmRA", [(0, 0), (duration / 2, -sway), (duration, 0)]),
              curve("ParamBrowLY", [(0, 0), (duration / 2, brow), (duration, 0)]),
              curve("ParamBrowRY", [(0, 0), (duration / 2, brow), (duration, 0)])]
    # The smile comes and goes along a curve.
    curves.append({"Target": "Parameter", "Id": "ParamMouthForm",
                   "Segments": [0, 0.4, 1, duration * 0.3, 0.8, duration * 0.6, 0.2, duration,
                                0.4]})
    count = sum(len(c["Segments"]) for c in curves)
    return {"Version": 3, "Meta": {"Duration": duration, "Fps": 30.0, "Loop": False,
                                   "CurveCount": len(curves), "TotalSegmentCount": count,
                                   "FadeInTime": 0.5, "FadeOutTime": 0.5},
            "Curves": curves}


def physics():
    def chain(output, radius, scale):
        return {"Input": [{"Source": {"Target": "Parameter", "Id": "ParamAngleX"}, "Weight": 60,
                           "Type": "X", "Reflect": False},
                          {"Source": {"Target": "Parameter", "Id": "ParamAngleZ"}, "Weight": 60,
                           "Type": "Angle", "Reflect": False},
                          {"Source": {"Target": "Parameter", "Id": "ParamBodyAngleX"},
                           "Weight": 40, "Type": "X", "Reflect": False}],
                "Output": [{"Destination": {"Target": "Parameter", "Id": output}, "VertexIndex": 1,
                            "Scale": scale, "Weight": 100, "Type": "Angle", "Reflect": False}],
                "Vertices": [{"Position": {"X": 0, "Y": 0}, "Mobility": 1, "Delay": 1,
                              "Acceleration": 1, "Radius": 0},
                             {"Position": {"X": 0, "Y": radius}, "Mobility": 0.92, "Delay": 0.9,
                              "Acceleration": 1.2, "Radius": radius}],
                "Normalization": {"Position": {"Minimum": -10, "Default": 0, "Maximum": 10},
                                  "Angle": {"Minimum": -10, "Default": 0, "Maximum": 10}}}
    return {"Version": 3, "PhysicsSettings": [chain("ParamHairFront", 8, 0.05),
                                              chain("ParamHairBack", 14, 0.04)]}


def pose():
    return {"FadeInTime": 0.5, "Groups": [[{"Id": "PartArmL", "Link": []}],
                                          [{"Id": "PartArmR", "Link": []}]]}


def settings():
    return {
        "Version": 3,
        "FileReferences": {
            "Moc": f"{MODEL}.lpup",
            "Textures": ["textures/texture_00.png"],
            "Physics": f"{MODEL}.physics3.json",
            "Pose": f"{MODEL}.pose3.json",
            "Motions": {"Idle": [{"File": "motions/idle_01.motion3.json", "FadeInTime": 0.5,
                                  "FadeOutTime": 0.5},
                                 {"File": "motions/idle_02.motion3.json", "FadeInTime": 0.5,
                                  "FadeOutTime": 0.5}]},
        },
        "Groups": [{"Target": "Parameter", "Name": "EyeBlink",
                    "Ids": ["ParamEyeLOpen", "ParamEyeROpen"]},
                   {"Target": "Parameter", "Name": "LipSync", "Ids": []}],
        "HitAreas": [{"Id": "ArtMeshFace", "Name": "Head"}, {"Id": "ArtMeshBody", "Name": "Body"}],
        "Layout": {"CenterX": 0, "CenterY": 0},
    }


def model_files(hair, outfit):
    """Every file of one model: relative name → bytes."""
    meshes = make_meshes()
    image, placed, height = draw_atlas(meshes, hair, outfit)
    png = io.BytesIO()
    image.save(png, "PNG")

    def js(value):
        return json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8")

    return {
        f"{MODEL}.model3.json": js(settings()),
        f"{MODEL}.lpup": write_model(meshes, placed, height),
        "textures/texture_00.png": png.getvalue(),
        f"{MODEL}.physics3.json": js(physics()),
        f"{MODEL}.pose3.json": js(pose()),
        "motions/idle_01.motion3.json": js(idle_motion(6.0, [1.6, 4.4], 4, 0.3)),
        "motions/idle_02.motion3.json": js(idle_motion(5.0, [1.0, 1.45, 3.6], -3, -0.2)),
    }


def write_folder(out, hair, outfit):
    for name, data in model_files(hair, outfit).items():
        path = os.path.join(out, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def write_zip(path, files):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in sorted(files.items()):
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    sub = parser.add_subparsers(dest="command", required=True)
    folder = sub.add_parser("folder")
    folder.add_argument("out")
    folder.add_argument("--hair", default="violet")
    folder.add_argument("--outfit", default="brand")
    media = sub.add_parser("media")
    media.add_argument("out")
    args = parser.parse_args()
    if args.command == "folder":
        write_folder(args.out, args.hair, args.outfit)
        return
    for key, (hair, first, second) in CHARACTERS.items():
        write_zip(os.path.join(args.out, key, "pet_a.zip"), model_files(hair, first))
        write_zip(os.path.join(args.out, key, "pet_b.zip"), model_files(hair, second))
    print(f"pet models: {2 * len(CHARACTERS)} zips")


if __name__ == "__main__":
    main()
