"""Backgrounds of the chat page and the room. Large pictures are drawn at density 1."""

from draw import scene

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name               size          drawing  arguments
    ("chat_bg.jpg",      (1600, 900),  scene,   dict(kind="dusk", density=1)),
    ("bg_room.png",      (1280, 720),  scene,   dict(kind="night", density=1, seed=8)),
]
