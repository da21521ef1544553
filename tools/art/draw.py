"""The drawing vocabulary. Each function paints one picture onto a fresh canvas whose size the
table gives; its keyword arguments are the table's arguments. All lengths are design pixels."""

import math

import numpy as np

import palette as P
from canvas import (Canvas, darker, grey, lighter, mix, path, sparkle_points, star_points,
                    with_alpha)

STATES = ("normal", "hover", "pressed", "disabled")


def tinted(colour, state):
    if state == "hover":
        return lighter(colour, 0.22)
    if state == "pressed":
        return darker(colour, 0.12)
    if state == "disabled":
        return grey(lighter(colour, 0.3), 0.9)
    return colour


def _tone(tone):
    return P.TONES[tone] if isinstance(tone, str) else tone


def _sparkles(c, box, count, colour, seed, size=(2.0, 5.0)):
    """Twinkles and dots scattered over a box, the same for the same seed."""
    rng = np.random.default_rng(seed)
    x0, y0, x1, y1 = box
    twinkles, dots = [], []
    for i in range(count):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        r = rng.uniform(*size)
        level = rng.uniform(0.45, 1.0)
        if i % 3 == 0:
            twinkles.append(("polygon", sparkle_points(x, y, r), level))
        else:
            dots.append(("circle", x, y, r * 0.28, level))
    alpha = P.colour_alpha(colour)
    if twinkles:
        mask = c.stamp(twinkles)
        c.glow(mask, size[1] * 0.4, with_alpha(colour, alpha // 2))
        c.fill(mask, colour)
    if dots:
        c.fill(c.stamp(dots), colour)


def _fit_text(c, text, face, size, width):
    while size > 6 and c.text_width(text, face, size) > width:
        size -= 0.5
    return size


# Surfaces.

def panel(c, tone="cream", radius=P.RADIUS_PANEL, inset=0.0, sparkles=True, title=None,
          caption=None, seed=7):
    """A card or dialog background: a soft gradient, a light from the upper left, a fine rim."""
    w, h = c.width, c.height
    top, bottom, border = P.PANELS[tone]
    dark = tone in ("night", "dusk", "glass")
    body = c.rrect(inset, inset, w - inset, h - inset, radius)
    if inset > 0:
        c.shadow(body, inset * 0.6, 0, inset * 0.3, (20, 10, 40, 70))
    c.fill(body, c.vertical(inset, h - inset, [(0, top), (1, bottom)]))
    light = (255, 255, 255, 60 if dark else 150)
    c.fill(body, c.radial(w * 0.18, h * 0.0, max(w, h) * 0.75,
                          [(0, light), (1, with_alpha(light, 0))], squash=0.7))
    accent = P.ROSE if dark else P.GOLD
    c.fill(body, c.radial(w * 0.95, h * 1.0, max(w, h) * 0.55,
                          [(0, with_alpha(accent, 70 if dark else 60)), (1, with_alpha(accent, 0))],
                          squash=0.8))
    if sparkles and dark:
        rng = np.random.default_rng(seed)
        for _ in range(5):
            x, y = rng.uniform(w * 0.05, w * 0.95), rng.uniform(h * 0.1, h * 0.9)
            r = rng.uniform(0.06, 0.16) * min(w, h)
            c.fill(body * c.circle(x, y, r), (255, 255, 255, 12))
            c.fill(body * c.ring(x, y, r, 1.0), (255, 255, 255, 22))
    if sparkles:
        keep = c.width * 0.22
        _sparkles(c, (w - keep, inset + 6, w - inset - 10, min(h * 0.35, 70)), 6,
                  (255, 255, 255, 220) if dark else with_alpha(P.GOLD_DEEP, 150), seed,
                  (3.0, 7.0))
    c.fill(c.rrect_outline(inset + 0.5, inset + 0.5, w - inset - 0.5, h - inset - 0.5,
                           radius - 0.5, 1.0), border)
    if dark:
        rim = c.rrect_outline(inset + 1.5, inset + 1.5, w - inset - 1.5, h - inset - 1.5,
                              radius - 1.5, 1.0)
        c.fill(rim * c.vertical(inset, h * 0.5, [(0, (255, 255, 255, 90)),
                                                 (1, (255, 255, 255, 0))])[..., 3], P.WHITE)
    caption = caption or title
    if caption:
        size = _fit_text(c, caption, "bold", 22, w - 2 * radius)
        ink = P.WHITE if dark else P.INK
        c.fill(c.text(caption, "bold", size, w / 2, inset + 24 + size / 2), ink)


def strip(c, tone="night", strength=110, edge=0.3):
    """The shade behind a window's caption buttons: deepest in the middle and gone at every
    edge, so that it lies on any page without showing a box; `edge` is the share of each side
    over which it fades."""
    colour = P.PANELS[tone][1]

    def ramp(t, size):
        v = np.clip(np.minimum(t, size - t) / (size * edge), 0.0, 1.0)
        return v * v * (3.0 - 2.0 * v)

    mask = ramp(c.x, c.width) * ramp(c.y, c.height)
    c.fill(mask, with_alpha(colour, strength))


def placeholder(c, tone="paper", radius=P.RADIUS, glyph="image", seed=3):
    """An empty image frame: a soft tinted card with a faint picture glyph."""
    w, h = c.width, c.height
    body = c.rrect(0, 0, w, h, radius)
    c.fill(body, c.linear(0, 0, w, h, [(0, (244, 240, 252, 255)), (1, (252, 238, 246, 255))]))
    c.fill(body, c.radial(w * 0.3, h * 0.25, max(w, h) * 0.7,
                          [(0, (255, 255, 255, 160)), (1, (255, 255, 255, 0))]))
    if glyph:
        side = min(w, h) * 0.38
        c.fill(c.icon(glyph, side, w / 2, h / 2), with_alpha(P.BRAND_LIGHT, 150))
    c.fill(c.rrect_outline(0.5, 0.5, w - 0.5, h - 0.5, radius - 0.5, 1.0), P.LINE)


# Controls.

def button(c, tone="brand", state="normal", caption=None, radius=None, glyph=None,
           size=None, face="bold", outline=None):
    """A push button in one of its states; the caption only where the code shows none."""
    w, h = c.width, c.height
    m = 1.5
    r = (h - 2 * m) / 2 if radius is None else radius
    top, bottom, ink = _tone(tone)
    top, bottom = tinted(top, state), tinted(bottom, state)
    x0, y0, x1, y1 = m, m, w - m, h - m - 1
    body = c.rrect(x0, y0, x1, y1, r)
    if state not in ("pressed", "disabled"):
        c.shadow(body, 1.6, 0, 1.2, with_alpha(darker(bottom, 0.45), 90))
    c.fill(body, c.vertical(y0, y1, [(0, top), (1, bottom)]))
    if state != "pressed":
        gloss = c.rrect(x0 + 1, y0 + 1, x1 - 1, (y0 + y1) / 2, max(r - 1, 0)) * body
        shine = [(0, (255, 255, 255, 80)), (1, (255, 255, 255, 8))]
        c.fill(gloss, c.vertical(y0, (y0 + y1) / 2, shine))
    else:
        c.fill(c.rrect_outline(x0 + 1, y0 + 1, x1 - 1, y1 - 1, max(r - 1, 0), 2.0) * body,
               with_alpha(darker(bottom, 0.3), 60))
    rim = outline or (with_alpha(P.LINE, 255) if tone == "light" else (255, 255, 255, 70))
    c.fill(c.rrect_outline(x0 + 0.5, y0 + 0.5, x1 - 0.5, y1 - 0.5, max(r - 0.5, 0), 1.0), rim)
    dy = 0.6 if state == "pressed" else 0.0
    ink = grey(with_alpha(ink, 200), 0.7) if state == "disabled" else ink
    cy = (y0 + y1) / 2 + dy
    glyph_size = (size or h * 0.42) * 1.25
    if caption:
        text_size = _fit_text(c, caption, face, size or h * 0.42,
                              (x1 - x0) - 2 * r * 0.6 - (glyph_size if glyph else 0))
        width = c.text_width(caption, face, text_size)
        left = (w - width - (glyph_size + 4 if glyph else 0)) / 2
        if glyph:
            c.fill(c.icon(glyph, glyph_size, left + glyph_size / 2, cy), ink)
            left += glyph_size + 4
        mask = c.text(caption, face, text_size, left, cy, anchor="lm")
        if ink[0] > 200 and ink[1] > 200:
            c.shadow(mask, 0.8, 0, 0.8, with_alpha(darker(bottom, 0.5), 110))
        c.fill(mask, ink)
    elif glyph:
        c.fill(c.icon(glyph, glyph_size, w / 2, cy), ink)


def icon(c, glyph, colour=P.INK, bg=None, shape="circle", scale=0.62, state="normal",
         dot=False, ring=None, shadow=None):
    """A glyph of the icon font, bare or on a round or rounded-square plate."""
    w, h = c.width, c.height
    s = min(w, h)
    cx, cy = w / 2, h / 2
    if bg is not None:
        top, bottom = (_tone(bg)[:2] if isinstance(bg, str) else (bg, darker(bg, 0.1)))
        top, bottom = tinted(top, state), tinted(bottom, state)
        m = s * 0.04
        plate = (c.circle(cx, cy, s / 2 - m) if shape == "circle"
                 else c.rrect(cx - s / 2 + m, cy - s / 2 + m, cx + s / 2 - m, cy + s / 2 - m,
                              s * 0.26))
        c.fill(plate, c.vertical(cy - s / 2, cy + s / 2, [(0, top), (1, bottom)]))
        c.fill(plate * c.vertical(cy - s / 2, cy, [(0, (255, 255, 255, 60)),
                                                   (1, (255, 255, 255, 0))])[..., 3], P.WHITE)
        if ring:
            c.fill(c.ring(cx, cy, s / 2 - m - 0.5, 1.0) if shape == "circle" else
                   c.rrect_outline(cx - s / 2 + m + 0.5, cy - s / 2 + m + 0.5,
                                   cx + s / 2 - m - 0.5, cy + s / 2 - m - 0.5, s * 0.26, 1.0),
                   ring)
    ink = tinted(colour, state) if bg is None else colour
    mask = c.icon(glyph, s * scale, cx, cy + (0.5 if state == "pressed" else 0))
    if shadow or (shadow is None and bg is None and ink[0] > 200 and ink[2] > 200):
        c.shadow(mask, s * 0.04, 0, s * 0.02, (20, 10, 40, 90))
    c.fill(mask, ink)
    if dot:
        r = s * 0.11
        c.fill(c.circle(w - r * 1.6, r * 1.6, r + 1), P.WHITE)
        c.fill(c.circle(w - r * 1.6, r * 1.6, r), P.CORAL)


def caption_glyph(c, kind, colour=P.WHITE, shadow=None, halo=None):
    """Window caption marks drawn as strokes: minimize, maximize, restore, close. A `halo`
    colour rings a dark mark so that it also reads on a dark picture."""
    w, h = c.width, c.height
    s = min(w, h)
    k = s * 0.36
    lw = max(1.2, s * 0.06)
    cx, cy = w / 2, h / 2
    a, b = cx - k / 2, cx + k / 2
    t, u = cy - k / 2, cy + k / 2
    if kind == "minimize":
        mask = c.line(a, cy, b, cy, lw)
    elif kind == "maximize":
        mask = c.rrect_outline(a, t, b, u, k * 0.16, lw)
    elif kind == "restore":
        o = k * 0.24
        front = c.rrect_outline(a, t + o, b - o, u, k * 0.14, lw)
        back = c.rrect_outline(a + o, t, b, u - o, k * 0.14, lw)
        hole = c.rrect(a - lw, t + o - lw / 2, b - o + lw / 2, u + lw, k * 0.14)
        mask = np.maximum(front, back * (1 - hole))
    elif kind == "close":
        mask = np.maximum(c.line(a, t, b, u, lw), c.line(a, u, b, t, lw))
    else:
        raise ValueError(f"no caption mark {kind!r}")
    light = colour[0] > 200 and colour[1] > 200
    if shadow or (shadow is None and light):
        c.shadow(mask, s * 0.05, 0, s * 0.02, (10, 5, 30, 110))
    if halo:
        c.glow(np.minimum(1.0, c.blur(mask, s * 0.04) * 3.0), s * 0.03, halo)
    c.fill(mask, colour)


def checkbox(c, checked=False, tone="brand", shape="circle", light=False):
    """A round or square tick box; `light` draws it for a dark background."""
    w, h = c.width, c.height
    s = min(w, h)
    cx, cy = w / 2, h / 2
    m = s * 0.08

    def outline(inset, width):
        if shape == "circle":
            return c.ring(cx, cy, s / 2 - inset, width)
        return c.rrect_outline(cx - s / 2 + inset, cy - s / 2 + inset, cx + s / 2 - inset,
                               cy + s / 2 - inset, s * 0.24, width)

    def plate(inset):
        if shape == "circle":
            return c.circle(cx, cy, s / 2 - inset)
        return c.rrect(cx - s / 2 + inset, cy - s / 2 + inset, cx + s / 2 - inset,
                       cy + s / 2 - inset, s * 0.24)
    if checked:
        top, bottom, _ = _tone(tone)
        body = plate(m)
        c.shadow(body, s * 0.05, 0, s * 0.03, with_alpha(darker(bottom, 0.4), 80))
        c.fill(body, c.vertical(cy - s / 2, cy + s / 2, [(0, top), (1, bottom)]))
        tick = c.polyline([(cx - s * 0.2, cy + s * 0.01), (cx - s * 0.05, cy + s * 0.15),
                           (cx + s * 0.22, cy - s * 0.14)], max(1.4, s * 0.1))
        c.fill(tick, P.WHITE)
    else:
        fill = (255, 255, 255, 40) if light else (255, 255, 255, 230)
        c.fill(plate(m), fill)
        c.fill(outline(m + s * 0.03, max(1.0, s * 0.06)),
               (255, 255, 255, 190) if light else P.INK_FAINT)


def switch(c, on=False, tone="mint", light=False):
    """An on/off switch as a picture: a pill track and a round knob at one end."""
    w, h = c.width, c.height
    m = 1.0
    r = (h - 2 * m) / 2
    track = c.rrect(m, m, w - m, h - m, r)
    if on:
        top, bottom, _ = _tone(tone)
        c.fill(track, c.vertical(m, h - m, [(0, top), (1, bottom)]))
        c.fill(c.rrect_outline(m + 0.5, m + 0.5, w - m - 0.5, h - m - 0.5, r - 0.5, 1.0),
               with_alpha(darker(bottom, 0.15), 160))
    else:
        c.fill(track, (255, 255, 255, 50) if light else (0, 0, 0, 28))
        c.fill(c.rrect_outline(m + 0.5, m + 0.5, w - m - 0.5, h - m - 0.5, r - 0.5, 1.0),
               (255, 255, 255, 120) if light else (0, 0, 0, 60))
    k = r - 2.5
    kx = w - m - 2.5 - k if on else m + 2.5 + k
    knob = c.circle(kx, h / 2, k)
    c.shadow(knob, 1.2, 0, 0.8, (20, 20, 40, 80))
    c.fill(knob, c.vertical(h / 2 - k, h / 2 + k, [(0, P.WHITE), (1, P.hex_colour("#F2F0F7"))]))


def spinner(c, colour=P.WHITE, style="arc", track=None):
    """A loading mark meant to be turned by the code: an arc with a fading tail, or dots."""
    w, h = c.width, c.height
    s = min(w, h)
    cx, cy = w / 2, h / 2
    if style == "dots":
        count = 10
        for i in range(count):
            a = math.radians(i * 360 / count)
            t = (i + 1) / count
            r = s * (0.04 + 0.05 * t)
            c.fill(c.circle(cx + s * 0.36 * math.cos(a), cy + s * 0.36 * math.sin(a), r),
                   with_alpha(colour, int(40 + 215 * t)))
        return
    r, width = s * 0.36, max(1.5, s * 0.12)
    if track:
        c.fill(c.ring(cx, cy, r, width), track)
    ring = c.ring(cx, cy, r, width)
    sweep = 0.82
    paint = c.conic(cx, cy, 0.0, [(0, with_alpha(colour, 0)), (sweep, with_alpha(colour, 255)),
                                  (sweep + 1e-3, with_alpha(colour, 0)),
                                  (1, with_alpha(colour, 0))])
    c.fill(ring, paint)
    a = math.radians(sweep * 360)
    c.fill(c.circle(cx + r * math.cos(a), cy + r * math.sin(a), width / 2), colour)


def badge(c, kind="coin"):
    """Currency marks set inline with prices: a gold coin, an energy token, a token warning."""
    w, h = c.width, c.height
    s = min(w, h)
    cx, cy = w / 2, h / 2
    r = s * 0.46
    if kind == "coin":
        c.shadow(c.circle(cx, cy, r), s * 0.03, 0, s * 0.03, (150, 90, 0, 90))
        c.fill(c.circle(cx, cy, r), c.vertical(cy - r, cy + r, [(0, P.hex_colour("#FFE7A1")),
                                                                (1, P.GOLD_DEEP)]))
        c.fill(c.circle(cx, cy, r * 0.76), c.vertical(cy - r, cy + r,
                                                      [(0, P.GOLD_DEEP), (1, P.GOLD)]))
        c.fill(c.ring(cx, cy, r * 0.76, s * 0.04), P.hex_colour("#FFF4CC"))
        c.fill(c.polygon(star_points(cx, cy + s * 0.01, r * 0.5, r * 0.22)),
               P.hex_colour("#FFF8E0"))
        c.fill(c.ellipse(cx - r * 0.35, cy - r * 0.5, r * 0.28, r * 0.14), (255, 255, 255, 140))
        return
    warn = kind == "token_warn"
    top, bottom = ((P.hex_colour("#FFB0A8"), P.CORAL) if warn else
                   (P.hex_colour("#C2B0FF"), P.BRAND))
    c.shadow(c.circle(cx, cy, r), s * 0.03, 0, s * 0.03, with_alpha(darker(bottom, 0.5), 90))
    c.fill(c.circle(cx, cy, r), c.linear(cx - r, cy - r, cx + r, cy + r,
                                         [(0, top), (1, bottom)]))
    c.fill(c.ring(cx, cy, r * 0.8, s * 0.035), (255, 255, 255, 110))
    bolt = [(0.08, -0.42), (-0.24, 0.06), (-0.02, 0.06), (-0.10, 0.42), (0.24, -0.08),
            (0.02, -0.08), (0.08, -0.42)]
    c.fill(c.polygon([(cx + x * s * 0.9, cy + y * s * 0.9) for x, y in bolt]), P.WHITE)
    c.fill(c.ellipse(cx - r * 0.35, cy - r * 0.52, r * 0.26, r * 0.13), (255, 255, 255, 120))


def title(c, caption, fill="gold", size=None, face="bold", align="left", sparkle=True,
          outline=None):
    """A title set as a picture: gradient letters with a dark outline and a twinkle."""
    w, h = c.width, c.height
    fills = {
        "gold": [(0, P.hex_colour("#FFF6D0")), (0.55, P.GOLD), (1, P.GOLD_DEEP)],
        "brand": [(0, P.hex_colour("#EDE6FF")), (1, P.BRAND_LIGHT)],
        "white": [(0, P.WHITE), (1, P.hex_colour("#E8E2FF"))],
        "rose": [(0, P.hex_colour("#FFE6F1")), (1, P.ROSE)],
    }[fill]
    outline = outline or (P.BRAND_DEEP if fill != "brand" else P.NIGHT)
    room = h * 0.42 if sparkle else 0
    size = _fit_text(c, caption, face, size or h * 0.62, w - room - 4)
    x = {"left": 2 + size * 0.06, "center": (w - room) / 2, "right": w - room - 2}[align]
    anchor = {"left": "lm", "center": "mm", "right": "rm"}[align]
    cy = h / 2
    edge = c.text(caption, face, size, x, cy, anchor=anchor, stroke=max(1.0, size * 0.09),
                  spacing=size * 0.04)
    letters = c.text(caption, face, size, x, cy, anchor=anchor, spacing=size * 0.04)
    c.shadow(edge, size * 0.06, 0, size * 0.06, (20, 10, 40, 120))
    c.fill(edge, outline)
    c.fill(letters, c.vertical(cy - size / 2, cy + size / 2, fills))
    if sparkle:
        end = min(w - room * 0.5, x + c.text_width(caption, face, size) *
                  {"left": 1, "center": 0.5, "right": 0}[align] + size * 0.04 * len(caption)
                  + room * 0.5)
        twinkle = c.polygon(sparkle_points(end, cy - size * 0.32, room * 0.42))
        c.glow(twinkle, room * 0.15, (255, 240, 200, 200))
        c.fill(twinkle, P.WHITE)
        c.fill(c.circle(end - room * 0.05, cy + size * 0.18, room * 0.07), with_alpha(P.GOLD, 230))


# Characters and places.

def _face(c, ox, oy, s, hair="violet", expression="smile", accessory=None, outfit=None):
    """A companion's bust in a square of side s at (ox, oy)."""
    def U(x, y):
        return ox + x * s, oy + y * s
    dark, light = P.HAIR[hair]
    eye = P.EYES[hair]
    outfit = outfit or P.BRAND

    def poly(points):
        return c.polygon([U(x, y) for x, y in points])

    # Hair at the back, falling to the shoulders.
    back = poly(path((0.16, 0.62), ((0.10, 0.20), (0.90, 0.20), (0.84, 0.62)),
                     ((0.88, 0.82), (0.82, 0.92), (0.74, 0.90)), (0.26, 0.90),
                     ((0.18, 0.92), (0.12, 0.82), (0.16, 0.62))))
    c.fill(back, c.vertical(oy + 0.2 * s, oy + 0.92 * s, [(0, dark), (1, darker(dark, 0.25))]))
    # Shoulders and collar.
    body = poly(path((0.14, 1.02), ((0.16, 0.86), (0.30, 0.80), (0.50, 0.80)),
                     ((0.70, 0.80), (0.84, 0.86), (0.86, 1.02))))
    c.fill(body, c.vertical(oy + 0.8 * s, oy + s, [(0, lighter(outfit, 0.15)), (1, outfit)]))
    collar = poly([(0.40, 0.80), (0.50, 0.90), (0.60, 0.80)])
    c.fill(collar, P.WHITE)
    neck = c.rrect(*U(0.44, 0.68), *U(0.56, 0.84), 0.04 * s)
    c.fill(neck, P.SKIN_SHADE)
    # Face.
    cx, cy = U(0.5, 0.52)
    face = c.ellipse(cx, cy, 0.25 * s, 0.235 * s)
    chin = poly(path((0.27, 0.55), ((0.30, 0.70), (0.42, 0.77), (0.50, 0.775)),
                     ((0.58, 0.77), (0.70, 0.70), (0.73, 0.55))))
    face = np.maximum(face, chin)
    c.fill(face, c.vertical(oy + 0.3 * s, oy + 0.78 * s, [(0, P.SKIN), (1, lighter(P.SKIN, 0.3))]))
    # Eyes.
    for ex, wink in ((0.405, False), (0.595, expression == "wink")):
        x, y = U(ex, 0.57)
        if wink:
            c.fill(c.polyline([U(ex - 0.045, 0.575), U(ex, 0.55), U(ex + 0.045, 0.575)],
                              0.018 * s), darker(eye, 0.4))
            continue
        iris = c.ellipse(x, y, 0.045 * s, 0.06 * s)
        c.fill(iris, c.vertical(y - 0.06 * s, y + 0.06 * s,
                                [(0, darker(eye, 0.45)), (0.6, eye), (1, lighter(eye, 0.45))]))
        c.fill(c.ellipse(x, y + 0.01 * s, 0.022 * s, 0.03 * s), darker(eye, 0.6))
        c.fill(c.circle(x - 0.016 * s, y - 0.024 * s, 0.016 * s), P.WHITE)
        c.fill(c.circle(x + 0.018 * s, y + 0.026 * s, 0.008 * s), (255, 255, 255, 220))
        lid = c.polyline([U(ex - 0.052, 0.555), U(ex - 0.034, 0.517), U(ex, 0.505),
                          U(ex + 0.034, 0.517), U(ex + 0.052, 0.555)], 0.015 * s)
        c.fill(lid, darker(dark, 0.55))
    # Cheeks and mouth.
    for bx in (0.34, 0.66):
        c.fill(c.ellipse(*U(bx, 0.655), 0.045 * s, 0.024 * s), P.BLUSH)
    if expression in ("smile", "wink"):
        mouth = poly(path((0.465, 0.675), ((0.48, 0.71), (0.52, 0.71), (0.535, 0.675))))
        c.fill(mouth, P.hex_colour("#D9536F"))
    else:
        c.fill(c.polyline([U(0.475, 0.685), U(0.5, 0.695), U(0.525, 0.685)], 0.012 * s),
               P.hex_colour("#C24A64"))
    # Fringe over the forehead.
    fringe = poly(path((0.22, 0.60), ((0.16, 0.26), (0.40, 0.14), (0.52, 0.15)),
                       ((0.70, 0.14), (0.86, 0.28), (0.78, 0.60)),
                       ((0.74, 0.48), (0.70, 0.42), (0.66, 0.40)),
                       ((0.64, 0.44), (0.62, 0.46), (0.58, 0.47)),
                       ((0.58, 0.42), (0.56, 0.38), (0.52, 0.36)),
                       ((0.48, 0.42), (0.44, 0.46), (0.38, 0.47)),
                       ((0.39, 0.43), (0.38, 0.40), (0.36, 0.38)),
                       ((0.30, 0.42), (0.26, 0.48), (0.22, 0.60))))
    c.fill(fringe, c.vertical(oy + 0.14 * s, oy + 0.6 * s, [(0, light), (0.7, dark)]))
    shine = c.polyline([U(0.33, 0.27), U(0.42, 0.22), U(0.52, 0.21)], 0.022 * s)
    c.fill(shine * fringe, (255, 255, 255, 120))
    if accessory == "headset":
        band = c.ring(*U(0.5, 0.5), 0.33 * s, 0.035 * s) * c.angular(*U(0.5, 0.5), 190, 160)
        c.fill(band, P.NIGHT_SOFT)
        for hx in (0.19, 0.81):
            cup = c.rrect(*U(hx - 0.045, 0.47), *U(hx + 0.045, 0.62), 0.04 * s)
            c.fill(cup, c.vertical(oy + 0.47 * s, oy + 0.62 * s,
                                   [(0, lighter(outfit, 0.3)), (1, outfit)]))
        c.fill(c.polyline([U(0.19, 0.6), U(0.24, 0.7), U(0.36, 0.72)], 0.018 * s), P.NIGHT_SOFT)
        c.fill(c.circle(*U(0.37, 0.72), 0.022 * s), P.GOLD)
    elif accessory == "bow":
        for side in (-1, 1):
            c.fill(poly([(0.72, 0.22), (0.72 + side * 0.09, 0.16), (0.72 + side * 0.09, 0.29)]),
                   P.ROSE)
        c.fill(c.circle(*U(0.72, 0.225), 0.03 * s), lighter(P.ROSE, 0.3))
    elif accessory == "star":
        c.fill(c.polygon([U(x, y) for x, y in
                          [(p[0], p[1]) for p in star_points(0.74, 0.24, 0.07, 0.03)]]), P.GOLD)


def portrait(c, hair="violet", bg="brand", frame="circle", expression="smile",
             accessory="headset", outfit=None, ring=True):
    """A character's portrait: head and shoulders on a round or square backdrop."""
    w, h = c.width, c.height
    full = min(w, h)
    ring_width = max(1.0, full * 0.025) if ring and frame == "circle" else 0.0
    shadow_blur, shadow_drop = full * 0.03, full * 0.02
    # The rim and the shadow stay inside the picture: cut at its edges they would show as flat
    # sides and as a faint square around the figure.
    reach = (shadow_drop + 2 * shadow_blur) if bg else 0.0
    s = full - 2 * (1 + reach + ring_width / 2)
    ox, oy = (w - s) / 2, (h - s) / 2
    art = Canvas(w, h, c.density)
    top, bottom = (_tone(bg)[:2] if bg else ((0, 0, 0, 0), (0, 0, 0, 0)))
    if frame == "circle":
        clip = art.circle(w / 2, h / 2, s / 2)
    else:
        clip = art.rrect(ox, oy, ox + s, oy + s, s * 0.22)
    if bg:
        art.fill(clip, art.linear(ox, oy, ox + s, oy + s, [(0, lighter(top, 0.2)),
                                                           (1, bottom)]))
        art.fill(clip, art.radial(ox + s * 0.5, oy + s * 0.35, s * 0.6,
                                  [(0, (255, 255, 255, 110)), (1, (255, 255, 255, 0))]))
        _sparkles(art, (ox + s * 0.08, oy + s * 0.08, ox + s * 0.3, oy + s * 0.4), 3,
                  (255, 255, 255, 220), 11, (s * 0.02, s * 0.05))
    _face(art, ox + s * 0.04, oy + s * 0.06, s * 0.92, hair, expression, accessory, outfit)
    art.px *= clip[..., None]
    if bg:
        c.shadow(clip, shadow_blur, 0, shadow_drop, (30, 10, 60, 70))
    c.paste(art)
    if ring_width:
        c.fill(c.ring(w / 2, h / 2, s / 2, ring_width), (255, 255, 255, 230))


def scene(c, kind="dusk", seed=5, hills=True, moon=None):
    """A backdrop: a sky with soft lights, stars and rolling hills."""
    w, h = c.width, c.height
    skies = {
        "dusk": [(0, P.hex_colour("#2E2466")), (0.55, P.hex_colour("#7B5CFF")),
                 (1, P.hex_colour("#FFB3CF"))],
        "night": [(0, P.hex_colour("#0E0F26")), (0.6, P.hex_colour("#2C2745")),
                  (1, P.hex_colour("#5B45C9"))],
        "day": [(0, P.hex_colour("#8CC4FF")), (0.7, P.hex_colour("#DDEBFF")),
                (1, P.hex_colour("#FFF4E4"))],
    }
    full = np.ones((c.ph, c.pw), dtype=np.float32)
    c.fill(full, c.vertical(0, h, skies[kind]))
    rng = np.random.default_rng(seed)
    dark = kind != "day"
    for _ in range(7):
        x, y, r = rng.uniform(0, w), rng.uniform(0, h * 0.7), rng.uniform(0.05, 0.14) * max(w, h)
        glow = (255, 220, 240, 40) if dark else (255, 255, 255, 90)
        c.fill(full, c.radial(x, y, r, [(0, glow), (1, with_alpha(glow, 0))]))
    if dark:
        stars = [("circle", rng.uniform(0, w), rng.uniform(0, h * 0.65), rng.uniform(0.4, 1.3),
                  rng.uniform(0.35, 0.9)) for _ in range(int(w * h / 2500))]
        c.fill(c.stamp(stars, supersample=2), P.WHITE)
        _sparkles(c, (0, 0, w, h * 0.5), 8, (255, 255, 255, 230), seed, (3, 7))
    if moon or (moon is None and kind == "night"):
        mx, my, mr = w * 0.78, h * 0.2, min(w, h) * 0.09
        c.glow(c.circle(mx, my, mr), mr * 0.8, (255, 240, 210, 140))
        c.fill(c.circle(mx, my, mr), P.hex_colour("#FFF4D6"))
    if hills:
        layers = [(0.72, 0.06, mix(skies[kind][-1][1], P.BRAND_DEEP, 0.45)),
                  (0.82, 0.05, mix(skies[kind][-1][1], P.NIGHT, 0.55)),
                  (0.92, 0.04, mix(skies[kind][-1][1], P.NIGHT, 0.8))]
        for base, amp, colour in layers:
            phase = rng.uniform(0, 6.3, 3)
            points = [(0, h)]
            for i in range(65):
                x = w * i / 64
                t = x / w * math.tau
                y = h * (base - amp * (math.sin(t * 1.3 + phase[0]) * 0.6 +
                                       math.sin(t * 2.7 + phase[1]) * 0.3 +
                                       math.sin(t * 5.1 + phase[2]) * 0.1))
                points.append((x, y))
            points.append((w, h))
            c.fill(c.polygon(points, supersample=2), colour)


# The chat page lays the message list over the right of the room (x from 1240 of 1920) and the
# input over its bottom centre (y from 760 of 1080, with the call button above it): the figure
# stands left of the one and above the other, so that neither covers it.
ROOM_FIGURE_CENTRE = (580, 440)
ROOM_FIGURE_SIDE = 740
ROOM_RIM_RADIUS, ROOM_RIM_WIDTH = 304, 12


def character_room(c, hair="violet", bg="rose", kind="dusk", accessory="headset", seed=None):
    """The room behind the chat: a scene with the character to the left of the chat, laid out on
    a 1920 wide design and scaled to the canvas."""
    k = c.width / 1920
    scene(c, kind=kind, seed=sum(map(ord, hair)) if seed is None else seed)
    # The figure's canvas leaves room around the round backdrop for its shadow.
    side = round(ROOM_FIGURE_SIDE * k)
    figure = Canvas(side, side, c.density)
    portrait(figure, hair=hair, bg=bg, accessory=accessory, ring=False)
    x, y = ROOM_FIGURE_CENTRE[0] * k, ROOM_FIGURE_CENTRE[1] * k
    c.paste(figure, round(x - side / 2), round(y - side / 2))
    # The rim is drawn here: at this size it would reach past the figure's own canvas.
    c.fill(c.ring(x, y, ROOM_RIM_RADIUS * k, ROOM_RIM_WIDTH * k), (255, 255, 255, 230))


def card_window(c, x0, y0, x1, y1, radius, kind="dusk", seed=5):
    """The top of a selection card's plate: a window onto the character's own sky, so that the
    card is not an empty plate above its figure."""
    view = Canvas(x1 - x0, y1 - y0, c.density)
    scene(view, kind=kind, seed=seed)
    shape = view.rrect(0, 0, view.width, view.height, radius)
    view.px *= shape[..., None]
    # It melts into the plate at its lower edge, where the figure stands.
    fade = np.clip((view.height - view.y) / (view.height * 0.35), 0.0, 1.0)
    view.px *= fade[..., None]
    c.paste(view, x0, y0)


def mascot(c, backdrop="circle", detail=True):
    """The companion's sign: a glowing chat bubble with a happy face, used for the application
    icon and the notices."""
    w, h = c.width, c.height
    s = min(w, h)
    ox, oy = (w - s) / 2, (h - s) / 2

    def U(x, y):
        return ox + x * s, oy + y * s
    small = s * c.density <= 40
    if backdrop:
        m = 0.02 if small else 0.06
        if backdrop == "circle":
            plate = c.circle(*U(0.5, 0.5), s * (0.5 - m))
        else:
            plate = c.rrect(*U(m, m), *U(1 - m, 1 - m), s * (0.23 if not small else 0.2))
        if not small:
            c.shadow(plate, s * 0.025, 0, s * 0.015, (40, 10, 80, 90))
        c.fill(plate, c.linear(*U(0.1, 0.05), *U(0.9, 0.95),
                               [(0, P.hex_colour("#9F86FF")), (0.55, P.BRAND),
                                (1, P.hex_colour("#F06AAE"))]))
        c.fill(plate, c.radial(*U(0.28, 0.18), s * 0.6,
                               [(0, (255, 255, 255, 120)), (1, (255, 255, 255, 0))]))
        if not small:
            c.fill(plate * c.vertical(oy, oy + s * 0.5, [(0, (255, 255, 255, 50)),
                                                         (1, (255, 255, 255, 0))])[..., 3],
                   P.WHITE)
    # The bubble.
    cx, cy = U(0.5, 0.52)
    bubble = np.maximum(c.ellipse(cx, cy, s * 0.3, s * 0.25),
                        c.polygon([U(0.27, 0.62), U(0.22, 0.83), U(0.44, 0.72)]))
    if detail and not small:
        c.glow(bubble, s * 0.05, (255, 230, 255, 160))
    c.fill(bubble, c.vertical(cy - s * 0.25, cy + s * 0.3,
                              [(0, P.WHITE), (1, P.hex_colour("#F1EAFF"))]))
    # Happy closed eyes and a smile.
    lw = s * (0.05 if small else 0.04)
    for ex in (0.4, 0.6):
        c.fill(c.polyline([U(ex - 0.055, 0.52), U(ex, 0.47), U(ex + 0.055, 0.52)], lw),
               P.BRAND_DEEP)
    c.fill(c.polyline([U(0.45, 0.6), U(0.5, 0.635), U(0.55, 0.6)], lw * 0.85), P.BRAND_DEEP)
    if not small:
        for bx in (0.34, 0.66):
            c.fill(c.ellipse(*U(bx, 0.585), s * 0.04, s * 0.022), with_alpha(P.ROSE, 170))
    if detail:
        spark = c.polygon(sparkle_points(*U(0.77, 0.24), s * (0.13 if not small else 0.16)))
        c.glow(spark, s * 0.03, (255, 230, 160, 220))
        c.fill(spark, P.GOLD)
        if not small:
            c.fill(c.polygon(sparkle_points(*U(0.86, 0.4), s * 0.055)), (255, 255, 255, 230))


def app_icon(c, backdrop="squircle"):
    mascot(c, backdrop=backdrop, detail=True)


def illustration(c, glyph="inbox", tone="brand", seed=9):
    """An empty-state picture: a large glyph on a floating, softly lit disc with twinkles."""
    w, h = c.width, c.height
    s = min(w, h)
    cx, cy = w / 2, h * 0.46
    top, bottom, _ = _tone(tone)
    c.fill(c.ellipse(cx, h * 0.9, s * 0.32, s * 0.05), (40, 20, 80, 50))
    disc = c.circle(cx, cy, s * 0.36)
    c.fill(disc, c.linear(cx - s * 0.36, cy - s * 0.36, cx + s * 0.36, cy + s * 0.36,
                          [(0, lighter(top, 0.55)), (1, lighter(bottom, 0.25))]))
    c.fill(disc, c.radial(cx - s * 0.12, cy - s * 0.16, s * 0.4,
                          [(0, (255, 255, 255, 150)), (1, (255, 255, 255, 0))]))
    mark = c.icon(glyph, s * 0.42, cx, cy)
    c.shadow(mark, s * 0.02, 0, s * 0.015, with_alpha(darker(bottom, 0.4), 90))
    c.fill(mark, P.WHITE)
    _sparkles(c, (cx - s * 0.5, cy - s * 0.42, cx + s * 0.5, cy + s * 0.1), 5,
              with_alpha(P.GOLD, 230), seed, (s * 0.02, s * 0.05))
