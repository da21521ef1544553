"""A small antialiased canvas: shapes as coverage masks, paints as colour fields, composited with
premultiplied alpha. Every coordinate is in design pixels; the canvas multiplies by its density."""

import functools
import math
import re

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import palette


@functools.lru_cache(maxsize=64)
def font(face, size_px):
    path, index = palette.FONTS[face]
    return ImageFont.truetype(path, max(1, round(size_px)), index=index)


@functools.lru_cache(maxsize=32)
def icon_font(size_px):
    return ImageFont.truetype(palette.ICON_FONT, max(1, round(size_px)))


@functools.lru_cache(maxsize=1)
def icon_codepoints():
    with open(palette.ICON_CODEPOINTS, encoding="utf-8") as source:
        return {name: chr(int(code, 16))
                for name, code in re.findall(r'"([a-z0-9_]+)":\s*([0-9a-f]+)', source.read())}


def glyph(name):
    try:
        return icon_codepoints()[name]
    except KeyError:
        raise KeyError(f"the icon font has no glyph named {name!r}") from None


def _rgba(colour):
    colour = tuple(colour)
    if len(colour) == 3:
        colour += (255,)
    return np.array(colour, dtype=np.float32) / 255.0


def mix(a, b, t):
    """The colour a fraction t of the way from a to b."""
    return tuple(round(x + (y - x) * t) for x, y in zip(_pad(a), _pad(b)))


def with_alpha(colour, alpha):
    return tuple(_pad(colour)[:3]) + (alpha,)


def lighter(colour, t):
    return mix(colour, (255, 255, 255, _pad(colour)[3]), t)


def darker(colour, t):
    return mix(colour, (0, 0, 0, _pad(colour)[3]), t)


def grey(colour, t):
    """Desaturates towards the colour's own lightness."""
    r, g, b, a = _pad(colour)
    y = round(0.3 * r + 0.59 * g + 0.11 * b)
    return mix((r, g, b, a), (y, y, y, a), t)


def _pad(colour):
    colour = tuple(colour)
    return colour + (255,) if len(colour) == 3 else colour


class Canvas:
    def __init__(self, width, height, density=palette.DENSITY):
        self.width, self.height, self.density = width, height, density
        self.pw, self.ph = max(1, round(width * density)), max(1, round(height * density))
        self.px = np.zeros((self.ph, self.pw, 4), dtype=np.float32)
        self.x = ((np.arange(self.pw, dtype=np.float32) + 0.5) / density)[None, :]
        self.y = ((np.arange(self.ph, dtype=np.float32) + 0.5) / density)[:, None]

    # Shapes: each returns a coverage mask (ph x pw, 0..1).

    def coverage(self, distance):
        return np.clip(0.5 - distance * self.density, 0.0, 1.0)

    def rrect_distance(self, x0, y0, x1, y1, r):
        r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
        qx = np.abs(self.x - (x0 + x1) / 2) - ((x1 - x0) / 2 - r)
        qy = np.abs(self.y - (y0 + y1) / 2) - ((y1 - y0) / 2 - r)
        outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
        return outside + np.minimum(np.maximum(qx, qy), 0) - r

    def rrect(self, x0, y0, x1, y1, r):
        return self.coverage(self.rrect_distance(x0, y0, x1, y1, r))

    def circle(self, cx, cy, r):
        return self.coverage(np.hypot(self.x - cx, self.y - cy) - r)

    def ellipse(self, cx, cy, rx, ry):
        nx, ny = (self.x - cx) / rx, (self.y - cy) / ry
        length = np.hypot(nx, ny)
        # First-order distance estimate: exact on the axes, close enough elsewhere.
        gradient = np.hypot(nx / rx, ny / ry) / np.maximum(length, 1e-6)
        return self.coverage((length - 1) / np.maximum(gradient, 1e-6))

    def ring(self, cx, cy, r, width):
        return self.coverage(np.abs(np.hypot(self.x - cx, self.y - cy) - r) - width / 2)

    def rrect_outline(self, x0, y0, x1, y1, r, width):
        return self.coverage(np.abs(self.rrect_distance(x0, y0, x1, y1, r)) - width / 2)

    def angular(self, cx, cy, start, sweep):
        """Mask of the sector from `start` degrees (0 = east, clockwise on screen) over `sweep`."""
        angle = (np.degrees(np.arctan2(self.y - cy, self.x - cx)) - start) % 360.0
        return (angle <= sweep).astype(np.float32)

    def angle_field(self, cx, cy, start=0.0):
        return ((np.degrees(np.arctan2(self.y - cy, self.x - cx)) - start) % 360.0) / 360.0

    def line(self, x0, y0, x1, y1, width):
        """A stroke with round caps."""
        dx, dy = x1 - x0, y1 - y0
        length2 = max(dx * dx + dy * dy, 1e-9)
        t = np.clip(((self.x - x0) * dx + (self.y - y0) * dy) / length2, 0, 1)
        return self.coverage(np.hypot(self.x - x0 - t * dx, self.y - y0 - t * dy) - width / 2)

    def polyline(self, points, width):
        mask = np.zeros((self.ph, self.pw), dtype=np.float32)
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            mask = np.maximum(mask, self.line(x0, y0, x1, y1, width))
        return mask

    def polygon(self, points, supersample=4):
        """Mask of a filled polygon, drawn finely over its own bounds only."""
        mask = np.zeros((self.ph, self.pw), dtype=np.float32)
        xs = [x * self.density for x, _ in points]
        ys = [y * self.density for _, y in points]
        x0, y0 = max(int(min(xs)) - 1, 0), max(int(min(ys)) - 1, 0)
        x1, y1 = min(int(max(xs)) + 2, self.pw), min(int(max(ys)) + 2, self.ph)
        if x0 >= x1 or y0 >= y1:
            return mask
        k = supersample
        layer = Image.new("L", ((x1 - x0) * k, (y1 - y0) * k), 0)
        ImageDraw.Draw(layer).polygon([((x - x0) * k, (y - y0) * k) for x, y in zip(xs, ys)],
                                      fill=255)
        layer = layer.resize((x1 - x0, y1 - y0), Image.BOX)
        mask[y0:y1, x0:x1] = np.asarray(layer, dtype=np.float32) / 255.0
        return mask

    def stamp(self, shapes, supersample=3):
        """One mask of many small shapes at once: ("circle", cx, cy, r, level) and
        ("polygon", points, level) entries, level 0..1."""
        k = self.density * supersample
        layer = Image.new("L", (self.pw * supersample, self.ph * supersample), 0)
        draw = ImageDraw.Draw(layer)
        for shape in shapes:
            if shape[0] == "circle":
                _, cx, cy, r, level = shape
                draw.ellipse(((cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k),
                             fill=round(255 * level))
            else:
                _, points, level = shape
                draw.polygon([(x * k, y * k) for x, y in points], fill=round(255 * level))
        layer = layer.resize((self.pw, self.ph), Image.BOX)
        return np.asarray(layer, dtype=np.float32) / 255.0

    def text(self, text, face, size, x, y, anchor="mm", stroke=0, spacing=0.0):
        """Mask of a line of text; (x, y) and anchor as in PIL, size in design pixels."""
        layer = Image.new("L", (self.pw, self.ph), 0)
        draw = ImageDraw.Draw(layer)
        typeface = font(face, size * self.density)
        stroke_px = round(stroke * self.density)
        if not spacing:
            draw.text((x * self.density, y * self.density), text, font=typeface, fill=255,
                      anchor=anchor, stroke_width=stroke_px, stroke_fill=255)
        else:
            widths = [typeface.getlength(ch) for ch in text]
            gap = spacing * self.density
            total = sum(widths) + gap * (len(text) - 1)
            left = x * self.density - total * {"l": 0, "m": 0.5, "r": 1}[anchor[0]]
            for ch, w in zip(text, widths):
                draw.text((left, y * self.density), ch, font=typeface, fill=255,
                          anchor="l" + anchor[1], stroke_width=stroke_px, stroke_fill=255)
                left += w + gap
        return np.asarray(layer, dtype=np.float32) / 255.0

    def text_width(self, text, face, size):
        return font(face, size * self.density).getlength(text) / self.density

    def icon(self, name, size, cx, cy):
        """Mask of a glyph of the icon font, `size` design pixels tall, centred on (cx, cy)."""
        layer = Image.new("L", (self.pw, self.ph), 0)
        typeface = icon_font(size * self.density)
        ch = glyph(name)
        left, top, right, bottom = typeface.getbbox(ch)
        # The glyphs sit on a square em box; centre that box rather than the ink.
        em = size * self.density
        ox = cx * self.density - em / 2 - (0 if right - left <= em else (right - left - em) / 2)
        oy = cy * self.density - em / 2
        ImageDraw.Draw(layer).text((ox, oy), ch, font=typeface, fill=255)
        return np.asarray(layer, dtype=np.float32) / 255.0

    # Paints: each returns a colour field (ph x pw x 4, straight alpha, 0..1) or a colour.

    def _stops(self, t, stops):
        t = np.clip(t, 0.0, 1.0)
        positions = [p for p, _ in stops]
        colours = [_rgba(c) for _, c in stops]
        field = np.empty(t.shape + (4,), dtype=np.float32)
        for channel in range(4):
            field[..., channel] = np.interp(t, positions, [c[channel] for c in colours])
        return field

    def linear(self, x0, y0, x1, y1, stops):
        dx, dy = x1 - x0, y1 - y0
        t = ((self.x - x0) * dx + (self.y - y0) * dy) / max(dx * dx + dy * dy, 1e-9)
        return self._stops(np.broadcast_to(t, (self.ph, self.pw)), stops)

    def vertical(self, y0, y1, stops):
        return self.linear(0, y0, 0, y1, stops)

    def radial(self, cx, cy, r, stops, squash=1.0):
        t = np.hypot(self.x - cx, (self.y - cy) / squash) / r
        return self._stops(t, stops)

    def conic(self, cx, cy, start, stops):
        return self._stops(self.angle_field(cx, cy, start), stops)

    # Compositing.

    def fill(self, mask, paint, opacity=1.0):
        if isinstance(paint, np.ndarray):
            colour, alpha = paint[..., :3], paint[..., 3]
        else:
            rgba = _rgba(paint)
            colour, alpha = rgba[:3], rgba[3]
        a = (mask * alpha * opacity)[..., None]
        self.px[..., :3] = colour * a + self.px[..., :3] * (1.0 - a)
        self.px[..., 3:] = a + self.px[..., 3:] * (1.0 - a)

    def erase(self, mask):
        self.px *= (1.0 - mask)[..., None]

    def blur(self, mask, radius):
        if radius <= 0:
            return mask
        layer = Image.fromarray(np.round(mask * 255).astype(np.uint8), "L")
        layer = layer.filter(ImageFilter.GaussianBlur(radius * self.density))
        return np.asarray(layer, dtype=np.float32) / 255.0

    def shift(self, mask, dx, dy):
        sx, sy = round(dx * self.density), round(dy * self.density)
        out = np.zeros_like(mask)
        h, w = mask.shape
        out[max(sy, 0):h + min(sy, 0), max(sx, 0):w + min(sx, 0)] = \
            mask[max(-sy, 0):h + min(-sy, 0), max(-sx, 0):w + min(-sx, 0)]
        return out

    def shadow(self, mask, blur, dx=0.0, dy=0.0, colour=(0, 0, 0, 60)):
        self.fill(self.blur(self.shift(mask, dx, dy), blur), colour)

    def glow(self, mask, blur, colour):
        self.fill(self.blur(mask, blur), colour)

    def paste(self, other, x=0, y=0):
        """Composites another canvas of the same density with its top-left at (x, y)."""
        ox, oy = round(x * self.density), round(y * self.density)
        h, w = other.px.shape[:2]
        x0, y0, x1, y1 = max(ox, 0), max(oy, 0), min(ox + w, self.pw), min(oy + h, self.ph)
        if x0 >= x1 or y0 >= y1:
            return
        src = other.px[y0 - oy:y1 - oy, x0 - ox:x1 - ox]
        dst = self.px[y0:y1, x0:x1]
        self.px[y0:y1, x0:x1] = src + dst * (1.0 - src[..., 3:4])

    def image(self):
        alpha = self.px[..., 3:4]
        colour = np.where(alpha > 1e-6, self.px[..., :3] / np.maximum(alpha, 1e-6), 0.0)
        rgba = np.concatenate([colour, alpha], axis=-1)
        return Image.fromarray(np.round(np.clip(rgba, 0, 1) * 255).astype(np.uint8), "RGBA")


def star_points(cx, cy, outer, inner, points=5, rotation=-90.0):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180.0 / points)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def sparkle_points(cx, cy, r, waist=0.22):
    """A four-pointed twinkle."""
    out = []
    for i in range(8):
        rr = r if i % 2 == 0 else r * waist
        a = math.radians(-90 + i * 45)
        out.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return out


def bezier(p0, p1, p2, p3, steps=24):
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        weights = (u ** 3, 3 * u * u * t, 3 * u * t * t, t ** 3)
        out.append((sum(w * p[0] for w, p in zip(weights, (p0, p1, p2, p3))),
                    sum(w * p[1] for w, p in zip(weights, (p0, p1, p2, p3)))))
    return out


def path(start, *curves):
    """Points along cubic curves: path(p0, (c1, c2, p1), (c3, c4, p2), ...); a bare point
    draws a straight line to it."""
    points = [start]
    for curve in curves:
        if len(curve) == 3 and isinstance(curve[0], tuple):
            points.extend(bezier(points[-1], *curve)[1:])
        else:
            points.append(curve)
    return points
