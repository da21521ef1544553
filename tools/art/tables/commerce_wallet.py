"""Pictures of the wallet: the balance chips and their bubbles, the energy-limit prompt, the coin
purchase page and its cards, and the records button."""

from draw import badge, button, icon, panel
from table import states

PREFIX = "Lumiaro/resources"

WHITE_GLYPH = (255, 255, 255, 255)

PICTURES = [
    # name                                     size         drawing  arguments
    # The balance chips and the stand-alone balance boxes.
    ("bg_membership_asset_chip.png",           (173, 40),   button,  dict(tone="dark", radius=20)),
    ("icon_membership_asset_add.png",          (28, 28),    icon,    dict(glyph="add", colour=WHITE_GLYPH, bg="gold", scale=0.6)),
    ("icon_membership_token_bubble_detail_arrow.png", (23, 23), icon, dict(glyph="chevron_right", colour=(255, 223, 172, 255), scale=0.8)),
    ("balance_energy.png",                     (173, 40),   button,  dict(tone="brand", radius=20)),
    ("balance_coin.png",                       (173, 40),   button,  dict(tone="dark", radius=20)),
    # The energy-limit prompt over the chat page.
    ("bg_no_energy_dialog.png",                (506, 58),   panel,   dict(tone="glass", radius=29, sparkles=False)),
    ("icon_no_energy_dialog.png",              (80, 75),    badge,   dict(kind="token_warn")),
    # The coin purchase page and its cards.
    ("commerce_panel_bg.png",                  (1330, 830), panel,   dict(tone="night", density=1)),
    ("bg_membership_coin_purchase_card.png",   (300, 316),  panel,   dict(tone="dusk", radius=18)),
    states(button, (260, 57), dict(tone="gold"),
           normal="btn_membership_coin_purchase_buy_normal.png",
           hover="btn_membership_coin_purchase_buy_hover.png"),
    ("bg_membership_coin_purchase_tag.png",    (128, 42),   button,  dict(tone="rose", radius=12)),
    ("icon_membership_coin_purchase_tag_star.png", (20, 20), icon,   dict(glyph="star", colour=WHITE_GLYPH, scale=0.9)),
    ("bg_membership_coin_purchase_bubble.png", (160, 42),   panel,   dict(tone="glass", radius=21, sparkles=False)),
    ("img_membership_coin_purchase_placeholder.png", (150, 150), badge, dict(kind="coin")),
    # The records button of the membership page.
    states(button, (134, 40), dict(tone="light", radius=20), "消费记录",
           normal="icon_membership_consume_record_normal.png",
           hover="icon_membership_consume_record_hover.png"),
]
