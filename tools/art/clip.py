"""Short videos: a few drawn stills that fade into one another over a gentle chord, encoded as
H.264 with AAC sound in MP4 through ffmpeg."""

import os
import shutil
import subprocess
import tempfile

import numpy as np

import sound
from canvas import Canvas

FPS = 24


def _still(draw, size, arguments):
    surface = Canvas(size[0], size[1], 1)
    draw(surface, **arguments)
    image = surface.image().convert("RGB")
    return np.asarray(image, dtype=np.float32)


def _frames(stills, seconds_each, fade_seconds):
    """Each still holds, then fades into the next; the first fades in from black, the last out."""
    per = int(seconds_each * FPS)
    fade = max(1, int(fade_seconds * FPS))
    black = np.zeros_like(stills[0])
    for index, still in enumerate(stills):
        following = stills[index + 1] if index + 1 < len(stills) else black
        for frame in range(per):
            if index == 0 and frame < fade:
                mix = frame / fade
                yield (black * (1 - mix) + still * mix).astype(np.uint8)
            elif frame >= per - fade:
                mix = (frame - (per - fade)) / fade
                yield (still * (1 - mix) + following * mix).astype(np.uint8)
            else:
                yield still.astype(np.uint8)


def slideshow(slides, size=(960, 540), seconds_each=2.0, fade_seconds=0.5, notes=None):
    """`slides` are (drawing function, arguments) pairs; the result is the MP4 file's bytes."""
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        raise RuntimeError("writing videos needs ffmpeg; install it (tools/workshop/packages.txt "
                           "lists it) and build again")
    stills = [_still(draw, size, arguments) for draw, arguments in slides]
    duration = seconds_each * len(stills)
    chord = sound.cue(notes or ["C5", "E5", "G5", "C6"], gap=duration / 5, decay=0.9,
                      length=duration, level=0.3)
    with tempfile.TemporaryDirectory() as folder:
        audio = os.path.join(folder, "sound.wav")
        target = os.path.join(folder, "clip.mp4")
        with open(audio, "wb") as out:
            out.write(sound.wav_bytes(chord))
        encoder = subprocess.Popen(
            [ffmpeg, "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
             "-s", f"{size[0]}x{size[1]}", "-r", str(FPS), "-i", "-", "-i", audio,
             "-c:v", "libx264", "-preset", "medium", "-crf", "30", "-pix_fmt", "yuv420p",
             "-c:a", "aac", "-b:a", "64k", "-shortest", "-movflags", "+faststart",
             "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact",
             "-flags:a", "+bitexact", "-threads", "1", target],
            stdin=subprocess.PIPE)
        for frame in _frames(stills, seconds_each, fade_seconds):
            encoder.stdin.write(frame.tobytes())
        encoder.stdin.close()
        if encoder.wait() != 0:
            raise RuntimeError("ffmpeg could not encode the video")
        with open(target, "rb") as source:
            return source.read()
