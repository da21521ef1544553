"""Pictures of the mailbox, the guides on the chat page and the character linking dialog."""

import palette as P
from canvas import with_alpha
from draw import _fit_text, button, icon, panel, placeholder
from table import states

PREFIX = "Lumiaro/resources"

WARM = P.hex_colour("#8A6A45")
WARM_DEEP = P.hex_colour("#6B5B42")


def spotlight(c):
    """A soft golden glow with a bright rim: the feature guide's pulsing spot."""
    w, h = c.width, c.height
    r = min(w, h) / 2
    c.fill(c.circle(w / 2, h / 2, r - 1),
           c.radial(w / 2, h / 2, r, [(0, (255, 236, 190, 40)), (0.7, (255, 214, 140, 110)),
                                      (1, (255, 214, 140, 0))]))
    c.fill(c.ring(w / 2, h / 2, r * 0.72, 2.0), (255, 240, 205, 230))


def guide_card(c, tone="night", glyph=None, caption=None):
    """An explanation card of a guide: a dark glass card, a glyph and, drawn in, its words."""
    w, h = c.width, c.height
    panel(c, tone=tone, radius=18, sparkles=True, seed=21)
    if glyph:
        c.fill(c.icon(glyph, h * 0.42, w - h * 0.4, h * 0.42), with_alpha(P.GOLD, 230))
    if caption:
        size = _fit_text(c, caption, "bold", 22, w - h * 0.9)
        c.fill(c.text(caption, "bold", size, 22, h * 0.5, anchor="lm"), P.WHITE)


def ribbon(c, tone="gold"):
    """A small label plate with a pointed right end."""
    w, h = c.width, c.height
    c.fill(c.polygon([(0, 0), (w - h * 0.4, 0), (w, h / 2), (w - h * 0.4, h), (0, h)]),
           c.vertical(0, h, [(0, P.hex_colour("#D7B58A")), (1, P.hex_colour("#B08A5C"))]))


def selected_row(c):
    """The chosen row of the mail list: a warm band that fades to the right."""
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, 10), c.linear(0, 0, w, 0, [(0, (176, 138, 92, 235)),
                                                          (1, (206, 176, 134, 190))]))


def verified(c):
    """The linked accounts: two discs joined by a check."""
    w, h = c.width, c.height
    for cx in (w * 0.3, w * 0.7):
        disc = c.vertical(0, h, [(0, P.hex_colour("#FFE3B0")), (1, P.hex_colour("#FFB64F"))])
        c.fill(c.circle(cx, h * 0.45, h * 0.28), disc)
    c.fill(c.icon("check_circle", h * 0.4, w / 2, h * 0.45), P.MINT_DEEP)
    c.fill(c.text("已连接", "bold", h * 0.16, w / 2, h * 0.9), WARM_DEEP)


PICTURES = [
    # name                                 size        drawing       arguments                 caption
    # The mailbox window.
    ("icon_mailbox_title.png",             (40, 40),   icon,         dict(glyph="mail", colour=P.WHITE, scale=0.8)),
    ("icon_mailbox_item_placeholder.png",  (50, 50),   icon,         dict(glyph="mail", colour=WARM, bg=(238, 224, 204, 255), shape="square")),
    ("icon_mailbox_item_selected.png",     (379, 92),  selected_row, dict()),
    states(button, (470, 78), dict(tone="gold", caption="领取奖励"),
           normal="icon_mailbox_btn_claim.png", hover="icon_mailbox_btn_claim_hover.png"),
    ("icon_mailbox_btn_claimed.png",       (470, 78),  button,       dict(tone="light", state="disabled", caption="已领取")),
    ("icon_mailbox_btn_goto.png",          (470, 78),  button,       dict(tone="gold", caption="前往查看")),
    ("icon_mailbox_attachment_title.png",  (96, 30),   ribbon,       dict()),
    ("icon_mailbox_expiry_badge.png",      (50, 20),   placeholder,  dict(tone="paper", radius=10, glyph=None)),
    ("icon_mailbox_expiry_clock.png",      (14, 14),   icon,         dict(glyph="schedule", colour=WARM_DEEP, scale=0.95)),
    # The newcomer's tutorial mask and the feature guides.
    ("novice_tutorial_game.png",           (465, 176), guide_card,   dict(glyph="sports_esports"), "选一款游戏，和她一起玩吧"),
    ("novice_tutorial_ability.png",        (380, 128), guide_card,   dict(glyph="auto_awesome"), "她的本领都在这里"),
    ("novice_tutorial_close.png",          (192, 82),  button,       dict(tone="glass", caption="跳过引导")),
    ("feature_guide_spotlight.png",        (80, 80),   spotlight,    dict()),
    ("feature_guide_friend.png",           (353, 135), panel,        dict(tone="night", radius=18, seed=23)),
    # The character linking dialog.
    ("bot_qr_step_init.png",               (16, 16),   icon,         dict(glyph="radio_button_checked", colour=P.hex_colour("#FF9D00"), scale=1.0)),
    ("identity_verified_dialog.png",       (165, 110), verified,     dict()),
    ("identity_copy.png",                  (26, 26),   icon,         dict(glyph="content_copy", colour=WARM_DEEP, scale=0.8)),
]
