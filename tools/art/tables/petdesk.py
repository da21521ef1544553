"""Pictures of the character's panels on the chat page (name plate, ability entries, the pet
panel and its style cards), the update tip bar, and the pet's connecting placeholder."""

import palette as P
from canvas import Canvas
from draw import button, icon, mascot, panel

PREFIX = "Lumiaro/resources"

GLASS = (255, 255, 255, 46)


# The style card's picture is as wide as its button, but the panel's column that holds the
# buttons is narrower and cuts this much off each side: the card is drawn inside what it shows.
STYLE_CARD_HIDDEN_SIDE = 15


def style_card(c, chosen=False):
    """A pet style's card, in the part of the picture that the panel shows. The chosen one is the
    dusk panel in a gold rim with a tick in its corner, so that the choice reads at a glance beside
    the plain glass one."""
    card = Canvas(c.width - 2 * STYLE_CARD_HIDDEN_SIDE, c.height, c.density)
    w, h = card.width, card.height
    if chosen:
        panel(card, tone="dusk", radius=18, sparkles=True)
        card.fill(card.rrect_outline(2.5, 2.5, w - 2.5, h - 2.5, 16, 5.0), P.GOLD)
        card.fill(card.circle(w - 34, 34, 20), P.GOLD)
        card.fill(card.icon("check", 30, w - 34, 34), P.AMBER_INK)
    else:
        panel(card, tone="glass", radius=18, sparkles=False)
    c.paste(card, STYLE_CARD_HIDDEN_SIDE, 0)


PICTURES = [
    # name                               size        drawing      arguments
    # The name plate and its buttons; the name itself is set by the code.
    ("main_name_bg.png",                 (235, 60),  panel,       dict(tone="night", inset=2, sparkles=False)),
    ("main_bot_friend.png",              (46, 46),   icon,        dict(glyph="person_add", colour=P.WHITE, bg=GLASS, scale=0.5)),
    ("main_bot_friend_hover.png",        (46, 46),   icon,        dict(glyph="person_add", colour=P.WHITE, bg="brand", scale=0.5, state="hover")),
    ("main_bot_switch.png",              (48, 48),   icon,        dict(glyph="swap_horiz", colour=P.WHITE, bg=GLASS, scale=0.5)),
    ("main_bot_switch_hover.png",        (48, 48),   icon,        dict(glyph="swap_horiz", colour=P.WHITE, bg="brand", scale=0.5, state="hover")),
    ("main_intimate.png",                (190, 68),  button,      dict(tone="brand", glyph="favorite"), "亲密空间"),
    ("main_intimate_hover.png",          (190, 68),  button,      dict(tone="brand", glyph="favorite", state="hover"), "亲密空间"),
    # The ability column: moments, desktop pet, skills.
    ("main_clothes.png",                 (64, 64),   icon,        dict(glyph="photo_camera", colour=P.WHITE, bg=GLASS, scale=0.5)),
    ("main_clothes_hover.png",           (64, 64),   icon,        dict(glyph="photo_camera", colour=P.WHITE, bg="brand", scale=0.5, state="hover")),
    ("main_pet.png",                     (64, 64),   icon,        dict(glyph="pets", colour=P.WHITE, bg=GLASS, scale=0.5)),
    ("main_pet_hover.png",               (64, 64),   icon,        dict(glyph="pets", colour=P.WHITE, bg="brand", scale=0.5, state="hover")),
    ("main_skill.png",                   (64, 64),   icon,        dict(glyph="auto_awesome", colour=P.WHITE, bg=GLASS, scale=0.5)),
    ("main_skill_hover.png",             (64, 64),   icon,        dict(glyph="auto_awesome", colour=P.WHITE, bg="brand", scale=0.5, state="hover")),
    # The skill card that drops out of the skills entry; its captions are set by the code.
    ("main_skill_bg.png",                (68, 160),  panel,       dict(tone="glass", radius=14, sparkles=False)),
    ("main_voice_changer.png",           (40, 40),   icon,        dict(glyph="graphic_eq", colour=P.WHITE, bg=GLASS, scale=0.55)),
    ("main_voice_changer_hover.png",     (40, 40),   icon,        dict(glyph="graphic_eq", colour=P.WHITE, bg="brand", scale=0.55, state="hover")),
    ("main_speak.png",                   (40, 40),   icon,        dict(glyph="forum", colour=P.WHITE, bg=GLASS, scale=0.55)),
    ("main_speak_hover.png",             (40, 40),   icon,        dict(glyph="forum", colour=P.WHITE, bg="brand", scale=0.55, state="hover")),
    # The pet panel.
    ("main_pet_bg.png",                  (450, 1080), panel,      dict(tone="night", radius=8, sparkles=True)),
    ("main_game_info_option.png",        (22, 22),   icon,        dict(glyph="info", colour=P.WHITE, scale=0.9)),
    ("main_pet_style.png",               (330, 330), style_card,  dict()),
    ("main_pet_style_selected.png",      (330, 330), style_card,  dict(chosen=True)),
    ("main_pet_switch_bg.png",           (380, 52),  panel,       dict(tone="dusk", radius=26, sparkles=False)),
    # The pet while its model is on the way.
    ("float_live2d_loading.png",         (110, 110), mascot,      dict(backdrop="circle")),
    # The update tip bar; its words are set by the code.
    ("update_tip_bg.png",                (486, 70),  panel,       dict(tone="cream", radius=14, sparkles=False)),
    ("update_download_icon.png",         (18, 18),   icon,        dict(glyph="download", colour=P.BRAND, scale=0.95)),
    ("update_install_btn.png",           (100, 32),  button,      dict(tone="gold")),
]
