"""Pictures of the first run: the passport card, the tutorial cards and their controls."""

import palette as P
from canvas import Canvas, with_alpha
from clip import slideshow
from draw import _fit_text, button, icon, mascot, panel, portrait, scene, title
from table import Clip, states

PREFIX = "Lumiaro/resources"


def passport_card(c, caption=None):
    """The passport: a cream card with its title, a portrait stamp and the labels of its rows.
    The code lays the nickname field, the gender buttons and the minor-mode row over the right of
    it, at the places the labels face."""
    w, h = c.width, c.height
    panel(c, tone="cream", radius=P.RADIUS_PANEL * 1.5, sparkles=True, seed=12)
    c.fill(c.rrect(24, 24, w - 24, h - 24, 28) - c.rrect(27, 27, w - 27, h - 27, 26),
           with_alpha(P.GOLD_DEEP, 90))
    c.fill(c.text(caption or "伙伴通行证", "serif", 46, w / 2, 112), P.AMBER_INK)
    c.fill(c.text("LUMIARO PASS", "bold", 16, w / 2, 156, spacing=4), with_alpha(P.GOLD_DEEP, 220))
    stamp = Canvas(180, 180, c.density)
    portrait(stamp, hair="rose", bg="gold", accessory="bow")
    c.paste(stamp, 110, 220)
    c.fill(c.text("专属伙伴", "bold", 18, 200, 430), with_alpha(P.AMBER_INK, 200))
    ink = P.hex_colour("#50483D")
    for text, y in (("称呼", 230), ("性别", 317)):
        c.fill(c.text(text, "bold", 24, 392, y, anchor="rm"), ink)
    c.fill(c.text("完成后，TA会这样称呼你", "regular", 18, 410, 490, anchor="lm"),
           with_alpha(ink, 170))


def gender_button(c, caption, glyph, selected=False):
    button(c, tone="brand" if selected else "light", caption=caption, glyph=glyph,
           radius=P.RADIUS, size=22)


def minor_row(c):
    """The plate under the minor-mode switch, with its shield on the left."""
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, P.RADIUS), P.hex_colour("#FFF1DC"))
    c.fill(c.rrect_outline(0.5, 0.5, w - 0.5, h - 0.5, P.RADIUS - 0.5, 1.0),
           P.hex_colour("#EBD3AE"))
    c.fill(c.circle(34, h / 2, 20), P.GOLD)
    c.fill(c.icon("shield", 26, 34, h / 2), P.AMBER_INK)


def tutorial_card(c, caption, line, glyph, hair, seed):
    """One tutorial card: a scene with the character, a glyph of the feature and two lines."""
    w, h = c.width, c.height
    art = Canvas(w, h, c.density)
    scene(art, kind="dusk", seed=seed)
    clip = c.rrect(0, 0, w, h, P.RADIUS_PANEL * 1.5)
    art.px *= clip[..., None]
    c.shadow(clip, 10, 0, 6, (20, 10, 40, 90))
    c.paste(art)
    # Larger than the round portrait, which keeps its rim and shadow inside.
    face = Canvas(420, 420, c.density)
    portrait(face, hair=hair, bg="rose", accessory="headset")
    c.paste(face, 90, 120)
    c.fill(c.circle(430, 180, 62), with_alpha(P.WHITE, 230))
    c.fill(c.icon(glyph, 70, 430, 180), P.BRAND)
    size = _fit_text(c, caption, "bold", 64, w - 620)
    edge = c.text(caption, "bold", size, 560, 260, anchor="lm", stroke=4)
    c.fill(edge, P.BRAND_DEEP)
    c.fill(c.text(caption, "bold", size, 560, 260, anchor="lm"), P.WHITE)
    for index, text in enumerate(line):
        c.fill(c.text(text, "regular", 30, 560, 350 + index * 50, anchor="lm"),
               with_alpha(P.WHITE, 235))


def indicator(c, active):
    """Two dots, the active one long."""
    cy = c.height / 2
    left, right = (4, 30) if active == 0 else (4, 16)
    c.fill(c.rrect(left, cy - 5, right, cy + 5, 5), P.WHITE if active == 0 else (255, 255, 255, 120))
    left, right = (36, 46) if active == 0 else (22, 46)
    c.fill(c.rrect(left, cy - 5, right, cy + 5, 5), P.WHITE if active == 1 else (255, 255, 255, 120))


def arrow(c, glyph, state="normal"):
    icon(c, glyph, colour=P.WHITE, bg=(255, 255, 255, 60 if state == "normal" else 120),
         shape="square", scale=0.8, state=state)


def text_line(c, caption, size, colour=P.WHITE, glyph=None):
    """A line of light text on a faint dark plate, legible over any scene."""
    w, h = c.width, c.height
    c.fill(c.rrect(0, 0, w, h, h / 2), (20, 16, 40, 110))
    size = _fit_text(c, caption, "bold", size, w - h - (h if glyph else 0))
    width = c.text_width(caption, "bold", size) + (h * 0.8 if glyph else 0)
    left = (w - width) / 2
    c.fill(c.text(caption, "bold", size, left, h / 2, anchor="lm"), colour)
    if glyph:
        c.fill(c.icon(glyph, h * 0.8, left + width - h * 0.4, h / 2), colour)


PICTURES = [
    # name                               size          drawing        arguments                                           caption
    ("tutorial_passer.png",              (1084, 700),  passport_card, dict(),                                             "伙伴通行证"),
    # The same card at its design size, enough for a card shown no wider than that and quicker to
    # decode before the page's first paint.
    ("tutorial_passer_1x.png",           (1084, 700),  passport_card, dict(density=1),                                    "伙伴通行证"),
    ("gender_male.png",                  (138, 64),    gender_button, dict(caption="男生", glyph="male")),
    ("gender_male_selected.png",         (138, 64),    gender_button, dict(caption="男生", glyph="male", selected=True)),
    ("gender_famale.png",                (138, 64),    gender_button, dict(caption="女生", glyph="female")),
    ("gender_famale_selected.png",       (138, 64),    gender_button, dict(caption="女生", glyph="female", selected=True)),
    ("gender_unknown.png",               (138, 64),    gender_button, dict(caption="保密", glyph="lock")),
    ("gender_unknown_selected.png",      (138, 64),    gender_button, dict(caption="保密", glyph="lock", selected=True)),
    ("tutorial_confirm.png",             (171, 60),    button,        dict(tone="gold", state="disabled"),                "确认"),
    ("tutorial_confirm_hover.png",       (171, 60),    button,        dict(tone="gold"),                                  "确认"),
    ("tutorial_minor_bg.png",            (510, 72),    minor_row,     dict()),
    ("tutorial_card1.png",               (1120, 700),  tutorial_card, dict(caption="和TA聊天", glyph="forum", hair="violet", seed=21,
                                                                           line=["文字或语音，随时和你的专属伙伴聊天", "TA会记住你们的每一次对话"])),
    ("tutorial_card2.png",               (1120, 700),  tutorial_card, dict(caption="陪你玩游戏", glyph="sports_esports", hair="sky", seed=22,
                                                                           line=["打开游戏时，TA就在身边", "看着、聊着，还会给你出主意"])),
    ("tutorial_card_indicator1.png",     (50, 30),     indicator,     dict(active=0)),
    ("tutorial_card_indicator2.png",     (50, 30),     indicator,     dict(active=1)),
    states(arrow, (66, 96), dict(glyph="chevron_left"), normal="tutorial_last.png", hover="tutorial_last_hover.png"),
    states(arrow, (66, 96), dict(glyph="chevron_right"), normal="tutorial_next.png", hover="tutorial_next_hover.png"),
    ("tutorial_finish.png",              (280, 32),    text_line,     dict(caption="按任意键继续", size=16, glyph="chevron_right")),
    ("tutorial_bottom_tip1.png",         (873, 84),    title,         dict(fill="white", size=34, align="center"),         "点击左右两侧，认识你的专属伙伴"),
    ("tutorial_icon_bot.png",            (249, 249),   mascot,        dict()),
    ("tutorial_skip.png",                (70, 38),     text_line,     dict(caption="跳过", size=16)),
    # The gender strip of the character selection.
    ("filtrate_icon.png",                (28, 28),     icon,          dict(glyph="filter_alt", colour=P.WHITE, scale=0.9)),
    ("filtrate_famale.png",              (68, 42),     button,        dict(tone="glass", radius=P.RADIUS, size=17),         "女生"),
    ("filtrate_famale_hover.png",        (68, 42),     button,        dict(tone="glass", state="hover", radius=P.RADIUS, size=17), "女生"),
    ("filtrate_famale_selected.png",     (68, 42),     button,        dict(tone="rose", radius=P.RADIUS, size=17),          "女生"),
    ("filtrate_male.png",                (68, 42),     button,        dict(tone="glass", radius=P.RADIUS, size=17),         "男生"),
    ("filtrate_male_hover.png",          (68, 42),     button,        dict(tone="glass", state="hover", radius=P.RADIUS, size=17), "男生"),
    ("filtrate_male_selected.png",       (68, 42),     button,        dict(tone="brand", radius=P.RADIUS, size=17),         "男生"),
]


def teaser_slide(c, caption, line, hair=None, seed=5):
    """One still of the promotion video: a scene, the character and two lines of text."""
    w, h = c.width, c.height
    scene(c, kind="dusk", seed=seed)
    if hair:
        face = Canvas(300, 300, c.density)
        portrait(face, hair=hair, bg="rose")
        c.paste(face, 90, (h - 300) // 2 - 20)
        left, anchor = 440, "lm"
    else:
        mark = Canvas(200, 200, c.density)
        mascot(mark)
        c.paste(mark, (w - 200) // 2, 70)
        left, anchor = w / 2, "mm"
    size = _fit_text(c, caption, "bold", 56, w - (left if hair else 0) - 60)
    y = h / 2 - 10 if hair else 340
    c.fill(c.text(caption, "bold", size, left, y, anchor=anchor, stroke=4), P.BRAND_DEEP)
    c.fill(c.text(caption, "bold", size, left, y, anchor=anchor), P.WHITE)
    c.fill(c.text(line, "regular", 26, left, y + 64, anchor=anchor), with_alpha(P.WHITE, 235))


CLIPS = [
    Clip("video/pv_resource.mp4", slideshow, dict(slides=[
        (teaser_slide, dict(caption="Lumiaro", line="你的专属游戏伙伴", seed=31)),
        (teaser_slide, dict(caption="聊天，语音，TA一直都在", line="文字或语音，随时和TA说说话", hair="violet", seed=32)),
        (teaser_slide, dict(caption="陪你一起玩游戏", line="看着、聊着，还会给你出主意", hair="sky", seed=33)),
        (teaser_slide, dict(caption="现在，去认识TA吧", line="选择你的专属伙伴", seed=34)),
    ])),
]
