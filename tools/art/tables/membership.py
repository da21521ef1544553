"""Pictures of the membership centre and of the energy exchange: warm dark panels with gold
accents, the plan cards and their buttons. Sizes are half the shipped pixels (density 2)."""

import palette as P
from draw import badge, button, checkbox, icon, scene, title
from table import states

PREFIX = "Lumiaro/resources"

UMBER_TOP = P.hex_colour("#5A4034")
UMBER_BOTTOM = P.hex_colour("#2B1E1A")
CREAM = P.hex_colour("#FCF5E7")
AMBER = P.hex_colour("#FFDFAB")
CARD_TOP = P.hex_colour("#FFF3DD")
CARD_BOTTOM = P.hex_colour("#F6D9AE")


def frame(c, top=UMBER_TOP, bottom=UMBER_BOTTOM, border=(255, 223, 171, 90), radius=10,
          glow=True):
    """A rounded warm panel with a soft light from above and a fine gold rim."""
    w, h = c.width, c.height
    body = c.rrect(0.5, 0.5, w - 0.5, h - 0.5, radius)
    c.fill(body, c.vertical(0, h, [(0, top), (1, bottom)]))
    if glow:
        c.fill(body, c.radial(w * 0.5, 0, max(w, h) * 0.6,
                              [(0, (255, 223, 171, 40)), (1, (255, 223, 171, 0))], squash=0.5))
    c.fill(c.rrect_outline(0.5, 0.5, w - 0.5, h - 0.5, radius - 0.5, 1.0), border)


def input_box(c, tint=(0, 0, 0, 70)):
    w, h = c.width, c.height
    c.fill(c.rrect(1, 1, w - 1, h - 1, h * 0.18), tint)
    c.fill(c.rrect_outline(1, 1, w - 1, h - 1, h * 0.18, 1.2), (255, 223, 171, 110))


def plan_card(c, selected=False, badged=False):
    """A plan's card: cream with a gold rim, brighter and thicker when chosen."""
    w, h = c.width, c.height
    body = c.rrect(2, 2, w - 2, h - 2, 12)
    if selected:
        c.shadow(body, 4, 0, 2, (255, 190, 90, 120))
    bottom = CARD_BOTTOM if selected else P.hex_colour("#EBDDC8")
    c.fill(body, c.vertical(0, h, [(0, CARD_TOP), (1, bottom)]))
    rim = P.GOLD_DEEP if selected else (190, 150, 110, 160)
    c.fill(c.rrect_outline(2, 2, w - 2, h - 2, 12, 2.5 if selected else 1.0), rim)
    if badged:
        c.fill(c.rrect(12, 11, 88, 34, 11.5), P.hex_colour("#E8553F"))


def divider(c):
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, w / 2),
           c.vertical(0, h, [(0, (252, 245, 231, 0)), (0.5, (252, 245, 231, 140)),
                             (1, (252, 245, 231, 0))]))


PICTURES = [
    # name                                         size        drawing   arguments               caption
    # The energy exchange dialog.
    ("commerce_energy_title.png",                  (264, 80),  title,    dict(fill="gold"),      "能量兑换"),
    ("commerce_energy_rule_frame_bg.png",          (598, 78),  frame,    dict(top=(255, 255, 255, 18), bottom=(255, 255, 255, 8), glow=False)),
    ("commerce_energy_rule_title_icon.png",        (59, 59),   badge,    dict(kind="token")),
    ("commerce_energy_ex_frame_bg.png",            (598, 198), frame,    dict(top=(255, 255, 255, 22), bottom=(255, 255, 255, 10), glow=False)),
    ("commerce_energy_pay_input_bg.png",           (767, 139), input_box, {}),
    ("commerce_energy_ex_input_bg.png",            (773, 139), input_box, dict(tint=(80, 60, 160, 70))),
    ("commerce_energy_arrow.png",                  (60, 58),   icon,     dict(glyph="double_arrow", colour=AMBER, scale=0.9)),
    ("commerce_energy_quick_btn_normal.png",       (150, 72),  frame,    dict(top=(255, 255, 255, 30), bottom=(255, 255, 255, 16), radius=12, glow=False)),
    ("commerce_energy_quick_btn_selected.png",     (150, 72),  frame,    dict(top=P.hex_colour("#FFE7B0"), bottom=P.hex_colour("#F5C26B"), border=P.GOLD_DEEP, radius=12, glow=False)),
    states(button, (330, 114), dict(tone="gold"), "立即兑换",
           normal="commerce_energy_exchange_btn_normal.png",
           hover="commerce_energy_exchange_btn_hover.png"),
    states(button, (263, 91), dict(tone="gold"), "立即兑换",
           disabled="commerce_energy_exchange_btn_disabled.png"),
    # The membership page.
    ("bg_membership.png",                          (960, 540), scene,    dict(kind="dusk", seed=17)),
    ("titlebar_icon_membership.png",               (160, 40),  title,    dict(fill="gold"),      "会员中心"),
    ("icon_membership_vip_active.png",             (38, 16),   title,    dict(fill="gold", sparkle=False), "VIP"),
    ("icon_membership_vip_inactive.png",           (38, 16),   title,    dict(fill="white", sparkle=False, outline=(90, 90, 90, 255)), "VIP"),
    ("img_membership_free_card_placeholder.png",   (365, 590), frame,    dict(radius=14)),
    ("img_membership_vip_card_placeholder.png",    (565, 295), frame,    dict(radius=8)),
    ("img_membership_vip_gift_title.png",          (142, 38),  title,    dict(fill="gold"),      "开通礼包"),
    ("img_membership_vip_benefit_title.png",       (142, 38),  title,    dict(fill="gold"),      "会员权益"),
    ("img_membership_vip_benefit_divider.png",     (3, 60),    divider,  {}),
    ("img_membership_plan_price_symbol.png",       (18, 19),   title,    dict(fill="rose", sparkle=False, outline=P.hex_colour("#75442A")), "¥"),
    states(button, (226, 32), dict(tone="gold"), "立即开通",
           normal="btn_membership_subscribe_normal.png", hover="btn_membership_subscribe_hover.png"),
    ("icon_membership_vip_agreement_check_uncheck.png", (22, 22), checkbox, dict(checked=False, light=True)),
    ("icon_membership_vip_agreement_check_checked.png", (22, 22), checkbox, dict(checked=True, tone="gold")),
    states(icon, (28, 28), dict(glyph="chevron_left", colour=CREAM, bg=(255, 255, 255, 40)),
           normal="btn_membership_plan_prev_normal.png", hover="btn_membership_plan_prev_hover.png"),
    states(icon, (28, 28), dict(glyph="chevron_right", colour=CREAM, bg=(255, 255, 255, 40)),
           normal="btn_membership_plan_next_normal.png", hover="btn_membership_plan_next_hover.png"),
    ("bg_membership_plan_card_normal.png",         (152, 319), plan_card, dict(selected=False)),
    ("bg_membership_plan_card_selected.png",       (152, 319), plan_card, dict(selected=True)),
    ("bg_membership_plan_card_badge_normal.png",   (152, 319), plan_card, dict(selected=False, badged=True)),
    ("bg_membership_plan_card_badge_selected.png", (152, 319), plan_card, dict(selected=True, badged=True)),
]
