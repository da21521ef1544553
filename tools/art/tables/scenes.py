"""The background of the chat page. Large pictures are drawn at density 1."""

from draw import scene

PREFIX = "Lumiaro/resources"

PICTURES = [
    # name               size          drawing  arguments
    ("chat_bg.jpg",      (1600, 900),  scene,   dict(kind="dusk", density=1)),
]
