"""Pictures of the floating ball: the character on the desktop, its speaking frames and the
buttons of its chat input."""

import math

import palette as P
from canvas import Canvas, with_alpha
from draw import icon, portrait

PREFIX = "Lumiaro/resources"

BAR_COUNT = 7


def desktop_figure(c, hair="violet", bg="brand", accessory="headset"):
    """The character as it stands on the desktop: its round portrait in the middle of a tall,
    otherwise transparent picture, over a soft light, so that clicks pass beside it."""
    w, h = c.width, c.height
    side = w - 16
    cy = h * 0.5
    glow = c.radial(w / 2, cy + side * 0.46, side * 0.5,
                    [(0, with_alpha(P.BRAND, 110)), (1, with_alpha(P.BRAND, 0))], squash=0.22)
    c.fill(c.ellipse(w / 2, cy + side * 0.46, side * 0.5, side * 0.11), glow)
    face = Canvas(side, side, c.density)
    portrait(face, hair=hair, bg=bg, accessory=accessory)
    c.paste(face, (w - side) / 2, cy - side / 2)


def voice_bars(c, phase=0, colour=P.WHITE):
    """A short row of level bars, the frame `phase` of four of a speaking voice."""
    w, h = c.width, c.height
    gap = w / (BAR_COUNT * 2 + 1)
    for index in range(BAR_COUNT):
        level = 0.35 + 0.65 * abs(math.sin((index + 1) * 1.3 + phase * 0.9))
        bar_h = max(3.0, (h - 4) * level)
        x0 = gap * (1 + 2 * index)
        y0 = (h - bar_h) / 2
        c.fill(c.rrect(x0, y0, x0 + gap, y0 + bar_h, gap / 2), colour)


def voice_ring(c, phase=0, colour=P.BRAND):
    """The minimized avatar's speaking pulse: a ring that widens with the frame."""
    w, h = c.width, c.height
    r = min(w, h) / 2 - 2
    width = 1.5 + phase * 1.2
    c.fill(c.ring(w / 2, h / 2, r - width / 2, width), with_alpha(colour, 230 - phase * 40))


def frames(prefix, drawing, size, **arguments):
    return [(f"{prefix}{phase}.png", size, drawing, dict(phase=phase, **arguments))
            for phase in range(4)]


PICTURES = [
    # name                              size         drawing         arguments
    ("bg_bot_desktop.png",              (270, 540),  desktop_figure, dict(hair="violet", bg="brand")),
    ("bg_bot_desktop_default.png",      (270, 540),  desktop_figure, dict(hair="rose", bg="gold", accessory="bow")),
    ("float_send_enable.png",           (24, 24),    icon,           dict(glyph="send", colour=P.WHITE, bg="brand", scale=0.5)),
    ("float_send_disable.png",          (24, 24),    icon,           dict(glyph="send", colour=with_alpha(P.WHITE, 110), bg=(255, 255, 255, 40), scale=0.5)),
    ("float_press_voice_on.png",        (24, 24),    icon,           dict(glyph="graphic_eq", colour=P.WHITE, bg="brand", scale=0.55)),
    ("float_press_voice_off.png",       (24, 24),    icon,           dict(glyph="mic", colour=P.WHITE, scale=0.6)),
    *frames("float_bot_speak_mini", voice_bars, (64, 24), colour=P.hex_colour("#B9A6FF")),
    *frames("float_bot_speak_mini_default", voice_bars, (64, 24), colour=P.hex_colour("#FFB4CF")),
    *frames("float_user_speak_mini", voice_bars, (64, 24), colour=P.hex_colour("#8FE3C0")),
    *frames("float_min_bot_speak", voice_ring, (50, 50), colour=P.hex_colour("#B9A6FF")),
    *frames("float_min_bot_default_speak", voice_ring, (50, 50), colour=P.hex_colour("#FFB4CF")),
    *frames("float_min_user_speak", voice_ring, (50, 50), colour=P.hex_colour("#8FE3C0")),
]
