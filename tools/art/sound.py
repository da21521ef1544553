"""Short cues synthesised from notes: soft bell tones with a quick attack and a ringing decay."""

import io
import shutil
import subprocess
import wave

import numpy as np

RATE = 44100


def note_frequency(name):
    """'A4' -> 440.0; sharps as in 'C#5'."""
    steps = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
    semitone = steps[name[0]] + (1 if "#" in name else 0)
    octave = int(name[-1])
    return 440.0 * 2 ** ((semitone + 12 * (octave - 4)) / 12)


def bell(frequency, duration, decay):
    t = np.arange(int(duration * RATE)) / RATE
    attack = np.minimum(t / 0.006, 1.0)
    envelope = attack * np.exp(-t / decay)
    partials = [(1.0, 1.0), (2.0, 0.35), (3.01, 0.12), (4.2, 0.05)]
    tone = sum(level * np.sin(2 * np.pi * frequency * ratio * t) *
               np.exp(-t * (ratio - 1) * 3.0) for ratio, level in partials)
    return tone * envelope


def cue(notes, gap=0.085, length=None, decay=0.16, level=0.5, sparkle=0.0):
    """Plays the notes one after another, each ringing on under the next."""
    length = length or gap * len(notes) + decay * 4
    out = np.zeros(int(length * RATE))
    for i, name in enumerate(notes):
        start = int(i * gap * RATE)
        tone = bell(note_frequency(name), length - i * gap, decay)
        if sparkle:
            tone += sparkle * bell(note_frequency(name) * 4, length - i * gap, decay * 0.4)
        out[start:start + len(tone)] += tone[:len(out) - start]
    fade = np.minimum(1.0, (len(out) - np.arange(len(out))) / (0.02 * RATE))
    out *= fade
    return out / max(np.max(np.abs(out)), 1e-9) * level


def wav_bytes(samples):
    pcm = np.round(np.clip(samples, -1, 1) * 32767).astype("<i2")
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as wav:
        wav.setnchannels(1)
        wav.setsampwidth(2)
        wav.setframerate(RATE)
        wav.writeframes(pcm.tobytes())
    return buffer.getvalue()


def encoded(samples, suffix):
    """The cue in the container its resource name asks for: WAV as is, MP3 through ffmpeg."""
    data = wav_bytes(samples)
    if suffix == ".wav":
        return data
    if suffix != ".mp3":
        raise ValueError(f"cannot write a cue as {suffix}")
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        raise RuntimeError("writing MP3 cues needs ffmpeg; install it (tools/workshop/packages.txt "
                           "lists it) and build again")
    return subprocess.run([ffmpeg, "-hide_banner", "-loglevel", "error", "-f", "wav", "-i", "-",
                           "-codec:a", "libmp3lame", "-b:a", "128k", "-bitexact",
                           "-map_metadata", "-1", "-id3v2_version", "0", "-write_xing", "0",
                           "-f", "mp3", "-"],
                          input=data, capture_output=True, check=True).stdout
