"""Pictures of the chat input panel and of the reply feedback dialog."""

import palette as P
from canvas import darker, with_alpha
from draw import button, icon, panel, tinted

PREFIX = "Lumiaro/resources"

WARM = P.hex_colour("#E6A078")
WARM_DEEP = P.hex_colour("#D9825A")
PLATE = P.hex_colour("#F8F1E7")
HANG_UP = P.hex_colour("#F0625A")


def call_toggle(c, glyph, caption, top, bottom, state="normal"):
    """The round call button that sits on the top edge of the input box: a plate with a glyph and
    its caption, over a transparent foot that the box shows through."""
    w = c.width
    cx, cy, r = w / 2, 40.0, 37.0
    plate = c.circle(cx, cy, r)
    c.shadow(plate, 3.0, 0, 2.0, with_alpha(darker(bottom, 0.5), 110))
    c.fill(plate, c.vertical(cy - r, cy + r, [(0, tinted(top, state)), (1, tinted(bottom, state))]))
    c.fill(plate * c.vertical(cy - r, cy, [(0, (255, 255, 255, 90)), (1, (255, 255, 255, 0))])[..., 3],
           P.WHITE)
    c.fill(c.ring(cx, cy, r - 0.5, 1.2), (255, 255, 255, 150))
    c.fill(c.icon(glyph, 30, cx, cy - 8), P.WHITE)
    mask = c.text(caption, "bold", 14, cx, cy + 19)
    c.shadow(mask, 0.8, 0, 0.6, with_alpha(darker(bottom, 0.5), 140))
    c.fill(mask, P.WHITE)


def bare(glyph, colour, scale=0.62):
    return dict(glyph=glyph, colour=colour, scale=scale, shadow=False)


PICTURES = [
    # name                              size         drawing      arguments
    # The input box, drawn at the size it has on a 1920-wide window.
    ("input_bg.png",                    (757, 150),  panel,       dict(tone="cream", radius=28, sparkles=False)),
    # The function row: send, push-to-talk, speaker switch, attach.
    ("input_send.png",                  (50, 50),    icon,        dict(glyph="send", colour=P.WHITE, bg=WARM, scale=0.46)),
    ("input_send_hover.png",            (50, 50),    icon,        dict(glyph="send", colour=P.WHITE, bg=WARM, scale=0.46, state="hover")),
    ("input_send_disabled.png",         (50, 50),    icon,        dict(glyph="send", colour=P.WHITE, bg=WARM, scale=0.46, state="disabled")),
    ("input_call_btn.png",              (50, 50),    icon,        dict(glyph="mic", colour=WARM_DEEP, bg=PLATE, scale=0.5, ring=with_alpha(WARM, 160))),
    ("input_call_btn_hover.png",        (50, 50),    icon,        dict(glyph="mic", colour=WARM_DEEP, bg=PLATE, scale=0.5, ring=WARM, state="hover")),
    ("input_call_btn_long_press.png",   (50, 50),    icon,        dict(glyph="graphic_eq", colour=P.WHITE, bg=WARM, scale=0.5)),
    ("input_speaker_on.png",            (40, 40),    icon,        bare("volume_up", P.INK_SOFT)),
    ("input_speaker_on_hover.png",      (40, 40),    icon,        bare("volume_up", WARM_DEEP)),
    ("input_speaker_off.png",           (40, 40),    icon,        bare("volume_off", P.INK_FAINT)),
    ("input_speaker_off_hover.png",     (40, 40),    icon,        bare("volume_off", WARM_DEEP)),
    ("input_attachment.png",            (40, 40),    icon,        bare("add_photo_alternate", P.INK_SOFT)),
    ("input_attachment_hover.png",      (40, 40),    icon,        bare("add_photo_alternate", WARM_DEEP)),
    # The call toggle over the box: start a call, or hang up.
    ("current_type_call.png",           (110, 115),  call_toggle, dict(glyph="call", caption="通话", top=P.hex_colour("#FFB98F"), bottom=WARM_DEEP)),
    ("current_type_call_close.png",     (110, 115),  call_toggle, dict(glyph="call_end", caption="挂断", top=P.hex_colour("#FF8A80"), bottom=HANG_UP)),
    # The feedback dialog's submit button; the code sets its words.
    ("feedback_submit.png",             (160, 40),   button,      dict(tone=(P.hex_colour("#D8CFC4"), P.hex_colour("#C2B7AA"), P.WHITE))),
    ("feedback_submit_enabled.png",     (160, 40),   button,      dict(tone=(P.hex_colour("#FF8A6B"), P.hex_colour("#F2594B"), P.WHITE))),
]
