#!/usr/bin/env python3
"""Draws every picture and synthesises every sound of the tables into a folder, with a Qt resource
collection listing them under their resource names.

  generate.py build OUT [--jobs N]   draw what changed, drop what left the tables, write OUT/art.qrc
  generate.py embed RCC CPP          write the C++ source that links the compiled resources in
  generate.py sheet OUT PNG          lay every picture of OUT out on one contact sheet
  generate.py names                  print every resource name the tables make

A picture is drawn again only when its row or the drawing code changes."""

import argparse
import hashlib
import inspect
import importlib
import io
import json
import multiprocessing
import os
import pkgutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image, ImageDraw  # noqa: E402

import canvas  # noqa: E402
import palette  # noqa: E402
import tables  # noqa: E402
from table import Clip, Picture, Sound, rows  # noqa: E402

# The code every picture depends on; a change here draws everything again.
ENGINE = ("palette.py", "canvas.py", "draw.py", "sound.py", "clip.py", "table.py", "generate.py")
MANIFEST = ".manifest.json"
QRC = "art.qrc"
ICO = "lumiaro.ico"
ICO_SIZES = (16, 24, 32, 48, 64, 128, 256)


class TableError(Exception):
    pass


def load_rows():
    """Every row of every table, with its full resource name."""
    found, seen = [], {}
    for module_info in sorted(pkgutil.iter_modules(tables.__path__), key=lambda m: m.name):
        module = importlib.import_module(f"tables.{module_info.name}")
        prefix = getattr(module, "PREFIX", "Lumiaro/resources").strip("/")
        entries = (list(getattr(module, "PICTURES", [])) + list(getattr(module, "SOUNDS", [])) +
                   list(getattr(module, "CLIPS", [])))
        for row in rows(entries):
            full = f"{prefix}/{row.name}"
            if full in seen:
                raise TableError(f"{full} is in both tables.{seen[full]} and "
                                 f"tables.{module_info.name}")
            seen[full] = module_info.name
            if isinstance(row, Picture):
                check_picture(full, row)
            found.append((full, row))
    return found


def check_picture(full, row):
    suffix = os.path.splitext(row.name)[1].lower()
    if suffix not in (".png", ".jpg", ".jpeg", ".webp"):
        raise TableError(f"{full}: pictures are written as .png, .jpg or .webp")
    if (len(row.size) != 2 or min(row.size) <= 0):
        raise TableError(f"{full}: the size must be (width, height) in design pixels")


def engine_digest():
    digest = hashlib.sha256()
    for name in ENGINE:
        with open(os.path.join(HERE, name), "rb") as source:
            digest.update(source.read())
    for path in [p for p, _ in palette.FONTS.values()] + [palette.ICON_FONT]:
        stat = os.stat(path)
        digest.update(f"{path}:{stat.st_size}:{int(stat.st_mtime)}".encode())
    return digest.hexdigest()


def function_source(function):
    try:
        return inspect.getsource(function)
    except (OSError, TypeError):
        return ""


def row_key(engine, row):
    described = {
        "kind": type(row).__name__,
        "size": list(row.size) if isinstance(row, Picture) else None,
        "function": f"{row.function.__module__}.{row.function.__qualname__}",
        # A table's own drawing function is not in the engine: its text must key the picture.
        "source": function_source(row.function),
        "arguments": row.arguments,
        "caption": getattr(row, "caption", None),
    }
    text = json.dumps(described, sort_keys=True, default=repr)
    return hashlib.sha256((engine + text).encode()).hexdigest()[:32]


def draw_picture(row):
    arguments = dict(row.arguments)
    density = arguments.pop("density", palette.DENSITY)
    if row.caption is not None:
        arguments["caption"] = row.caption
    surface = canvas.Canvas(row.size[0], row.size[1], density)
    row.function(surface, **arguments)
    return surface.image()


def blank_reason(image):
    pixels = np.asarray(image.convert("RGBA"))
    alpha = pixels[..., 3]
    if alpha.max() == 0:
        return "it is fully transparent"
    visible = pixels[alpha > 0]
    if np.ptp(visible[:, :3].astype(int), axis=0).max() < 8 and np.ptp(alpha) < 8:
        return "it is one flat colour"
    return None


def encode_picture(image, suffix):
    buffer = io.BytesIO()
    if suffix in (".jpg", ".jpeg"):
        backdrop = Image.new("RGB", image.size, (0, 0, 0))
        backdrop.paste(image, mask=image.getchannel("A"))
        backdrop.save(buffer, "JPEG", quality=90, optimize=True)
    elif suffix == ".webp":
        image.save(buffer, "WEBP", quality=90)
    else:
        image.save(buffer, "PNG", compress_level=6)
    return buffer.getvalue()


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode()
    try:
        with open(path, "rb") as current:
            if current.read() == data:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    temporary = f"{path}.tmp{os.getpid()}"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)
    return True


# The rows and output folder of a build, shared with the worker processes.
_JOB = {}


def _make(index):
    full, row = _JOB["rows"][index]
    suffix = os.path.splitext(full)[1].lower()
    try:
        if isinstance(row, Clip):
            payload = row.function(**row.arguments)
        elif isinstance(row, Sound):
            data = row.function(**row.arguments)
            import sound
            payload = sound.encoded(data, suffix)
        else:
            image = draw_picture(row)
            reason = blank_reason(image)
            if reason:
                return full, f"{full} is blank: {reason}"
            payload = encode_picture(image, suffix)
    except Exception as error:  # reported with the row that failed
        return full, f"{full}: {type(error).__name__}: {error}"
    write_if_changed(os.path.join(_JOB["out"], full), payload)
    return full, None


def build(out, jobs):
    started = time.monotonic()
    all_rows = load_rows()
    engine = engine_digest()
    keys = {full: row_key(engine, row) for full, row in all_rows}
    manifest_path = os.path.join(out, MANIFEST)
    try:
        with open(manifest_path, encoding="utf-8") as source:
            previous = json.load(source)
    except (FileNotFoundError, ValueError):
        previous = {}
    stale = [i for i, (full, _) in enumerate(all_rows)
             if previous.get(full) != keys[full] or not os.path.exists(os.path.join(out, full))]

    _JOB.update(rows=all_rows, out=out)
    failures, done = [], {full: key for full, key in previous.items() if full in keys}
    for full in [all_rows[i][0] for i in stale]:
        done.pop(full, None)
    if stale:
        workers = max(1, min(jobs, len(stale)))
        if workers == 1:
            results = map(_make, stale)
        else:
            pool = multiprocessing.get_context("fork").Pool(workers)
            results = pool.imap_unordered(_make, stale, chunksize=4)
        for full, failure in results:
            if failure:
                failures.append(failure)
            else:
                done[full] = keys[full]
        if workers > 1:
            pool.close()
            pool.join()
    write_if_changed(manifest_path, json.dumps(done, indent=0, sort_keys=True))
    if failures:
        raise TableError("\n".join(sorted(failures)))

    removed = remove_leftovers(out, set(keys))
    write_if_changed(os.path.join(out, QRC), qrc_text(sorted(keys)))
    write_icon(out)
    pictures = sum(isinstance(row, Picture) for _, row in all_rows)
    clips = sum(isinstance(row, Clip) for _, row in all_rows)
    print(f"art: {pictures} pictures, {len(all_rows) - pictures - clips} sounds and {clips} "
          f"videos; drew {len(stale)}, "
          f"removed {removed}, in {time.monotonic() - started:.1f} s")


def remove_leftovers(out, names):
    removed = 0
    for folder, _, files in os.walk(out):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, out).replace(os.sep, "/")
            if relative in names or relative in (MANIFEST, QRC, ICO) or name.startswith("."):
                continue
            os.remove(path)
            removed += 1
    return removed


def qrc_text(names):
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '<qresource prefix="/">']
    lines += [f"  <file>{name}</file>" for name in names]
    lines += ["</qresource>", "</RCC>", ""]
    return "\n".join(lines)


def write_icon(out):
    """The multi-size icon file for installers and shortcuts, from the drawn sizes."""
    folder = os.path.join(out, "Lumiaro", "resources")
    sources = [os.path.join(folder, f"app_icon_{side}.png") for side in ICO_SIZES]
    if not all(os.path.exists(path) for path in sources):
        return
    target = os.path.join(out, ICO)
    if os.path.exists(target) and os.path.getmtime(target) >= max(map(os.path.getmtime, sources)):
        return
    images = [Image.open(path).convert("RGBA") for path in sources]
    buffer = io.BytesIO()
    images[-1].save(buffer, "ICO", sizes=[im.size for im in images], append_images=images[:-1])
    write_if_changed(target, buffer.getvalue())


def embed(rcc, cpp):
    """A C++ source that links the compiled resource file in and registers it at start-up. The
    file's digest is part of the source, so a compiler cache never hands back an old object."""
    with open(rcc, "rb") as source:
        digest = hashlib.sha256(source.read()).hexdigest()
    path = os.path.abspath(rcc)
    if any(ch in path for ch in '"\\\n'):
        raise TableError(f"the resource file's path cannot be embedded: {path}")
    text = f"""// Written by tools/art/generate.py: the program's pictures and sounds, linked in.
#include <QResource>

extern "C" const char lumiaro_art_digest[] = "{digest}";

asm(".section .rodata.lumiaro_art,\\"a\\"\\n"
    ".balign 16\\n"
    ".global lumiaro_art_data\\n"
    "lumiaro_art_data:\\n"
    ".incbin \\"{path}\\"\\n"
    ".previous\\n");

extern "C" const unsigned char lumiaro_art_data[];

namespace {{

[[maybe_unused]] const bool registered = QResource::registerResource(lumiaro_art_data);

}}
"""
    write_if_changed(cpp, text)


def sheet(out, target):
    """Every picture on a checked backdrop with its name: the way to look at the art."""
    names = sorted(full for full, row in load_rows() if isinstance(row, Picture))
    cell_w, cell_h, thumb_h, columns = 220, 170, 140, 6
    count = len(names)
    rows_n = (count + columns - 1) // columns
    board = Image.new("RGB", (cell_w * columns, cell_h * rows_n), (236, 234, 242))
    label = canvas.font("regular", 12)
    draw = ImageDraw.Draw(board)
    for index, full in enumerate(names):
        x, y = (index % columns) * cell_w, (index // columns) * cell_h
        tile = checker(cell_w - 10, thumb_h)
        picture = Image.open(os.path.join(out, full)).convert("RGBA")
        scale = min((cell_w - 20) / picture.width, (thumb_h - 10) / picture.height, 2.0)
        shown = picture.resize((max(1, round(picture.width * scale)),
                                max(1, round(picture.height * scale))), Image.LANCZOS)
        tile.paste(shown, ((tile.width - shown.width) // 2, (tile.height - shown.height) // 2),
                   shown)
        board.paste(tile, (x + 5, y + 5))
        name = os.path.basename(full)
        while label.getlength(name) > cell_w - 10 and len(name) > 4:
            name = name[:-5] + "…"
        draw.text((x + cell_w / 2, y + thumb_h + 14), name, font=label, fill=(40, 40, 50),
                  anchor="mm")
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    board.save(target)
    print(f"art: contact sheet of {count} pictures in {target}")


def checker(width, height, step=10):
    tile = Image.new("RGBA", (width, height), (150, 148, 162, 255))
    draw = ImageDraw.Draw(tile)
    for y in range(0, height, step):
        for x in range((y // step % 2) * step, width, step * 2):
            draw.rectangle((x, y, x + step - 1, y + step - 1), fill=(178, 176, 190, 255))
    return tile


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    build_command = commands.add_parser("build")
    build_command.add_argument("out")
    build_command.add_argument("--jobs", type=int,
                               default=int(os.environ.get("LUMIARO_JOBS") or os.cpu_count() or 1))
    embed_command = commands.add_parser("embed")
    embed_command.add_argument("rcc")
    embed_command.add_argument("cpp")
    sheet_command = commands.add_parser("sheet")
    sheet_command.add_argument("out")
    sheet_command.add_argument("png")
    commands.add_parser("names")
    arguments = parser.parse_args()
    try:
        if arguments.command == "build":
            build(arguments.out, arguments.jobs)
        elif arguments.command == "embed":
            embed(arguments.rcc, arguments.cpp)
        elif arguments.command == "sheet":
            sheet(arguments.out, arguments.png)
        else:
            print("\n".join(full for full, _ in load_rows()))
    except TableError as error:
        sys.exit(f"art: {error}")


if __name__ == "__main__":
    main()
