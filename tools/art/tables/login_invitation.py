"""Pictures of the invitation-code page; its titles and buttons carry their words."""

import palette as P
from draw import button, icon, panel, title
from table import states

PREFIX = "Lumiaro/resources/login_invitation"

# The recruitment groups, as the login page lists them.
GROUPS = ("836201457", "9120475863", "705318264")
BACK = dict(glyph="arrow_back_ios_new", colour=P.WHITE, scale=0.44)
SMALL = dict(colour=(255, 255, 255, 200), scale=0.9)
QR = dict(glyph="qr_code_2", colour=P.INK, bg=P.WHITE, shape="square", scale=0.92)

PICTURES = [
    # name                 size        drawing  arguments                                       caption
    ("title.png",          (134, 38),  title,   dict(fill="gold", sparkle=False),                "填写邀请码"),
    ("guide_title.png",    (182, 38),  title,   dict(fill="white", sparkle=False),               "如何获取邀请码"),
    ("step1_title.png",    (124, 49),  title,   dict(fill="gold", sparkle=False, align="center"), "① 参与招募"),
    ("step2_title.png",    (142, 49),  title,   dict(fill="gold", sparkle=False, align="center"), "② 加群领码"),
    states(button, (457, 68), dict(tone="gold"), "确认进入",
           normal="confirm_normal.png", hover="confirm_hover.png"),
    ("back_normal.png",    (46, 46),   icon,    dict(BACK, bg=(255, 255, 255, 46))),
    ("back_hover.png",     (46, 46),   icon,    dict(BACK, bg="brand", state="hover")),
    states(button, (180, 47), dict(tone="glass"), "立即填写",
           normal="survey_normal.png", hover="survey_hover.png"),
    ("input_bg.png",       (457, 61),  panel,   dict(tone="glass", radius=30, sparkles=False)),
    ("qr.png",             (17, 17),   icon,    dict(SMALL, glyph="qr_code")),
    ("copy_normal.png",    (17, 17),   icon,    dict(SMALL, glyph="content_copy")),
    ("copy_hover.png",     (17, 17),   icon,    dict(SMALL, glyph="content_copy", colour=P.GOLD)),
    ("qr_popup_bg.png",    (202, 218), panel,   dict(tone="cream", sparkles=False)),
    *[(f"qr_{group}.png",  (139, 139), icon,    QR) for group in GROUPS],
]
