#!/usr/bin/env python3
"""Packs the adapter code and the models of one game into a pair of encrypted bundles.

Writes common.gcm and <game id>.gcm. The format is described in docs/recognition.md.
"""

import argparse
import io
import json
import marshal
import os
import secrets
import zipfile
from importlib.util import MAGIC_NUMBER
from pathlib import Path

from cryptography.hazmat.primitives.ciphers.aead import AESGCM

PYTHON_SOURCES = Path(__file__).resolve().parents[1] / "src" / "sightkit" / "python"

CONTAINER_HEADER = b"GRSD\x01"
KEY_SIZE = 32
NONCE_SIZE = 12
PYC_HEADER_SIZE = 16


def files_in(folder, prefix=""):
    """The files under `folder`, which may be None, by their paths in a bundle."""
    if folder is None:
        return {}
    if not Path(folder).is_dir():
        raise FileNotFoundError(f"no such folder: {folder}")
    return {prefix + path.relative_to(folder).as_posix(): path.read_bytes()
            for path in sorted(Path(folder).rglob("*"))
            if path.is_file() and "__pycache__" not in path.parts}


def common_files(common_models=None):
    return {**files_in(PYTHON_SOURCES / "adapters", "adapters/"),
            **files_in(common_models, "common_models/")}


def game_files(game_id, version, code=None, models=None):
    manifest = json.dumps({"game_id": game_id, "version": version}).encode()
    return {**files_in(code or PYTHON_SOURCES / "games" / game_id),
            **files_in(models, "models/"), "MANIFEST.json": manifest}


def compiled(files):
    """`files` with byte code, for this version of Python only, in place of the sources."""
    header = MAGIC_NUMBER.ljust(PYC_HEADER_SIZE, b"\0")
    result = {}
    for path, content in files.items():
        if path.endswith(".py"):
            result[path + "c"] = header + marshal.dumps(compile(content, path, "exec"))
        else:
            result[path] = content
    return result


def seal(files, key):
    """The bytes of a bundle that holds `files`."""
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w", allowZip64=False) as writer:
        for path, content in files.items():
            writer.writestr(zipfile.ZipInfo(path), content, zipfile.ZIP_DEFLATED)
    nonce = secrets.token_bytes(NONCE_SIZE)
    return CONTAINER_HEADER + nonce + AESGCM(key).encrypt(nonce, archive.getvalue(), None)


def key_from(path):
    """The key in `path`; a new one is written there, for its owner only, when there is none."""
    if not path.exists():
        with open(path, "x", opener=lambda name, flags: os.open(name, flags, 0o600)) as file:
            file.write(secrets.token_hex(KEY_SIZE) + "\n")
    key = bytes.fromhex(path.read_text())
    if len(key) != KEY_SIZE:
        raise ValueError(f"{path} must hold {2 * KEY_SIZE} hexadecimal digits")
    return key


def pack(options):
    bundles = {
        "common": common_files(options.common_models),
        options.game_id: game_files(options.game_id, options.version, options.code, options.models),
    }
    options.out.mkdir(parents=True, exist_ok=True)
    key = key_from(options.key_file)
    for name, files in bundles.items():
        sealed = seal(compiled(files) if options.compile else files, key)
        (options.out / f"{name}.gcm").write_bytes(sealed)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("game_id", help="the game's strategy name, such as cs2")
    parser.add_argument("version")
    parser.add_argument("--out", type=Path, required=True, help="folder for the two bundles")
    parser.add_argument("--key-file", type=Path, required=True, help="made when it is missing")
    parser.add_argument("--code", type=Path, help="the game's rules, if not those in the sources")
    parser.add_argument("--models", type=Path, help="the game's models")
    parser.add_argument("--common-models", type=Path, help="the text models")
    parser.add_argument("--compile", action="store_true", help="pack byte code, not sources")
    try:
        pack(parser.parse_args())
    except (OSError, ValueError) as error:
        parser.exit(1, f"{parser.prog}: {error}\n")


if __name__ == "__main__":
    main()
