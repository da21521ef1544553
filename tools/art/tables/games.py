"""Pictures of the games on the chat page: the games card and the launcher choice."""

import palette as P
from draw import button, caption_glyph, icon, panel

PREFIX = "Lumiaro/resources"


def divider(c, colour=P.INK_FAINT):
    """A hairline that fades out towards both ends."""
    line = c.rrect(0, 0, c.width, c.height, 0)
    c.fill(line, c.linear(0, 0, c.width, 0, [(0, P.CLEAR), (0.5, colour), (1, P.CLEAR)]))


PICTURES = [
    # name                                  size        drawing        arguments
    # The games card in the page's lower left corner.
    ("main_game_bg.png",                    (400, 270), panel,         dict(tone="glass",
                                                                            sparkles=False)),
    ("main_game_retry.png",                 (156, 86),  button,        dict(tone="glass",
                                                                            caption="重新加载",
                                                                            glyph="refresh",
                                                                            radius=16)),
    ("main_game_more_bg.png",               (320, 32),  button,        dict(tone="glass")),
    ("main_game_more_bg_hover.png",         (320, 32),  button,        dict(tone="glass",
                                                                            state="hover")),
    ("main_game_more_icon.png",             (18, 18),   icon,          dict(glyph="chevron_right",
                                                                            colour=(253, 188, 144,
                                                                                    255),
                                                                            scale=0.9)),
    # The dialog of every known game.
    ("more_games_dialog_bg.png",            (800, 700), panel,         dict(tone="cream",
                                                                            sparkles=True)),
    ("more_games_dialog_close.png",         (40, 40),   caption_glyph, dict(kind="close",
                                                                            colour=P.INK_SOFT)),
    ("more_games_dialog_close_hover.png",   (40, 40),   caption_glyph, dict(kind="close",
                                                                            colour=P.INK)),
    # The choice among a game's launchers.
    ("icon_launcher_close.png",             (24, 24),   caption_glyph, dict(kind="close",
                                                                            colour=P.INK_SOFT)),
    ("icon_launcher_diver.png",             (371, 1),   divider,       dict()),
    ("icon_launcher_cancel_normal.png",     (160, 50),  button,        dict(tone="light")),
    ("icon_launcher_cancel_hover.png",      (160, 50),  button,        dict(tone="light",
                                                                            state="hover")),
    ("icon_launcher_confirm_normal.png",    (160, 50),  button,        dict(tone="brand")),
    ("icon_launcher_confirm_hover.png",     (160, 50),  button,        dict(tone="brand",
                                                                            state="hover")),
]
