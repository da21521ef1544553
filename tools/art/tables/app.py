"""The application's icon, drawn at each size it is shown at."""

from draw import app_icon

PREFIX = "Lumiaro/resources"

# Window icons take exact pixel sizes, so these are drawn at density 1.
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)

PICTURES = [
    ("app_icon.png", (256, 256), app_icon, dict(density=1)),
    *[(f"app_icon_{side}.png", (side, side), app_icon, dict(density=1)) for side in SIZES],
]
