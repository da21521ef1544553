"""Pictures of the room scene: its top-left buttons, the monitor and its two buttons, the user's
rights card with the membership badge and the member-center entry, and the hidden robot cat."""

import math

import palette as P
from canvas import lighter, with_alpha
from draw import badge, button, icon, panel, scene
from table import states

PREFIX = "Lumiaro/resources"

# The monitor frame keeps the proportions of the scene's frame picture (3120 × 2320).
FRAME_SIZE = (1040, 773)


def monitor_frame(c):
    """The monitor's bezel and stand; the screen shows through its transparent centre."""
    w, h = c.width, c.height
    x0, y0, x1, y1 = w * 0.09, h * 0.13, w * 0.91, h * 0.85
    hole = (w * 0.125, h * 0.171, w * 0.875, h * 0.80)
    bezel = c.rrect(x0, y0, x1, y1, h * 0.035) * (1 - c.rrect(*hole, h * 0.01))
    neck = c.polygon([(w * 0.46, y1 - 2), (w * 0.54, y1 - 2), (w * 0.56, h * 0.95),
                      (w * 0.44, h * 0.95)])
    foot = c.rrect(w * 0.34, h * 0.93, w * 0.66, h * 0.975, h * 0.02)
    for part in (neck, foot):
        c.shadow(part, 6, 0, 4, (10, 6, 30, 110))
        c.fill(part, c.vertical(h * 0.85, h, [(0, P.hex_colour("#3B3656")),
                                              (1, P.hex_colour("#1E1B2E"))]))
    c.shadow(bezel, 10, 0, 6, (10, 6, 30, 140))
    c.fill(bezel, c.vertical(y0, y1, [(0, P.hex_colour("#4A4470")), (1, P.hex_colour("#221F36"))]))
    c.fill(c.rrect_outline(x0 + 1, y0 + 1, x1 - 1, y1 - 1, h * 0.035, 2.0),
           with_alpha(P.BRAND_LIGHT, 160))
    c.fill(c.rrect_outline(*hole, h * 0.01, 2.0), (0, 0, 0, 160))
    c.fill(c.circle(w / 2, (y0 + hole[1]) / 2, h * 0.008), with_alpha(P.MINT, 220))


def glow(c):
    """The halo that grows behind the membership badge while it is hovered."""
    w, h = c.width, c.height
    c.fill(c.circle(w / 2, h / 2, min(w, h) * 0.49),
           c.radial(w / 2, h / 2, min(w, h) * 0.49, [(0, with_alpha(P.GOLD, 230)),
                                                     (0.55, with_alpha(P.GOLD_DEEP, 120)),
                                                     (1, with_alpha(P.GOLD, 0))]))
    badge(c, kind="coin")


def tag(c, caption, tone):
    """The small tag beside the nickname."""
    button(c, tone=tone, caption=caption, size=c.height * 0.5)


def leaning_line(c):
    """A hairline that leans like the texts of the card."""
    w, h = c.width, c.height
    lean = math.tan(math.radians(4.57)) * w
    c.fill(c.polygon([(0, h / 2 + lean / 2), (w, h / 2 - lean / 2), (w, h / 2 - lean / 2 + 1.2),
                      (0, h / 2 + lean / 2 + 1.2)]),
           c.linear(0, 0, w, 0, [(0, with_alpha(P.GOLD, 0)), (0.5, P.GOLD),
                                 (1, with_alpha(P.GOLD, 0))]))


def cat(c, state="normal"):
    """The robot cat: a round plate with a paw."""
    icon(c, "pets", colour=P.WHITE, bg="brand", state=state, scale=0.55)


def card(c, state="normal"):
    panel(c, tone="dusk" if state == "hover" else "night", radius=22, sparkles=True, seed=12)
    if state == "hover":
        c.fill(c.rrect_outline(2, 2, c.width - 2, c.height - 2, 20, 2.0), lighter(P.GOLD, 0.2))


TOP_ICON = (47, 47)
PICTURES = [
    # name                                   size        drawing  arguments
    states(icon, TOP_ICON, dict(glyph="settings", colour=P.WHITE, bg="glass", scale=0.5),
           normal="icon_room_setting.png", hover="icon_room_setting_hover.png"),
    states(icon, TOP_ICON, dict(glyph="feedback", colour=P.WHITE, bg="glass", scale=0.5),
           normal="icon_room_feedback_entry.png", hover="icon_room_feedback_entry_hover.png"),
    states(icon, TOP_ICON, dict(glyph="mail", colour=P.WHITE, bg="glass", scale=0.5),
           normal="icon_room_mail.png", hover="icon_room_mail_hover.png"),
    states(icon, TOP_ICON, dict(glyph="mail", colour=P.WHITE, bg="glass", scale=0.5, dot=True),
           normal="icon_room_mail_dot.png", hover="icon_room_mail_dot_hover.png"),
    ("icon_room_feedback.png",               TOP_ICON,   icon,    dict(glyph="feedback",
                                                                       colour=P.WHITE,
                                                                       bg="brand", scale=0.5)),
    # The monitor and its buttons.
    ("icon_room_screen_hover.png",           FRAME_SIZE, monitor_frame, dict(density=1)),
    ("icon_room_screen_init.png",            (640, 360), scene,   dict(kind="dusk", seed=21,
                                                                       density=1)),
    states(button, (152, 88), dict(tone="glass", caption="切换角色", glyph="swap_horiz",
                                   radius=18),
           normal="icon_room_swtch_role.png", hover="icon_room_swtch_role_hover.png"),
    states(button, (251, 100), dict(tone="brand", caption="继续聊天", glyph="chat", radius=24),
           normal="icon_room_chat.png", hover="icon_room_chat_hover.png"),
    states(cat, (150, 171), dict(), normal="icon_room_cat.png", hover="icon_room_cat_hover.png"),
    # The user's rights card.
    states(card, (320, 192), dict(),
           normal="bg_room_userinfo.png", hover="bg_room_userinfo_hover.png"),
    ("icon_room_vip.png",                    (100, 100), badge,   dict(kind="coin")),
    ("icon_room_vip_hover.png",              (151, 150), glow,    dict()),
    states(button, (185, 103), dict(tone="gold", caption="会员中心", glyph="workspace_premium",
                                    radius=20),
           normal="icon_room_vip_entry.png", hover="icon_room_vip_entry_hover.png"),
    ("icon_romm_useinfo_vip.png",            (60, 26),   tag,     dict(caption="VIP",
                                                                       tone="gold")),
    ("icon_romm_useinfo_normal.png",         (60, 26),   tag,     dict(caption="普通",
                                                                       tone="glass")),
    ("icon_room_userinfo_diver.png",         (75, 7),    leaning_line, dict()),
]
