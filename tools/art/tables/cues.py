"""The short sounds of the companion's moments, under the names the cue table plays."""

from sound import cue
from table import Sound

PREFIX = "audio"

SOUNDS = [
    # name                 synthesis  arguments
    Sound("voice_open.mp3",  cue, dict(notes=["E5", "B5"], sparkle=0.15)),
    Sound("voice_close.mp3", cue, dict(notes=["B5", "E5"], level=0.42)),
    Sound("voice_begin.mp3", cue, dict(notes=["G5"], decay=0.1, level=0.4)),
    Sound("voice_end.mp3",   cue, dict(notes=["D5"], decay=0.1, level=0.36)),
    Sound("game_begin.mp3",  cue, dict(notes=["C5", "E5", "G5", "C6"], gap=0.07, sparkle=0.2)),
    Sound("game_end.mp3",    cue, dict(notes=["C6", "G5", "E5", "C5"], gap=0.09, level=0.42)),
    Sound("push_tips.mp3",   cue, dict(notes=["A5", "E6"], gap=0.06, decay=0.2, sparkle=0.25)),
]
