"""Pictures of the shop: titles and buttons that carry their own words."""

from draw import button, title
from table import states

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name                          size         drawing    arguments                            caption
    # The body of the shop's dialogs, commerce_panel_bg.png, is the wallet table's.
    ("title_coin_purchase.png",     (240, 48),   title,     dict(fill="gold"),                   "购买星币"),
    states(button, (180, 56), dict(tone="gold", glyph="bolt"), "去充值",
           normal="btn_go_pay.png", hover="btn_go_pay_hover.png"),
]
