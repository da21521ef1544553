"""Writes the palette as a C++ header, so that the widgets paint with the very values the art is
drawn with: palette_header.py OUTPUT."""

import sys

import palette as P
import screen_palette as S

GROUPS = {"TONES": ("Tone", ("top", "bottom", "text")),
          "PANELS": ("Panel", ("top", "bottom", "border"))}


def is_colour(value):
    return (isinstance(value, tuple) and len(value) == 4
            and all(isinstance(part, int) for part in value))


def camel(name):
    return "".join(word.capitalize() for word in name.lower().split("_"))


def parts_of(colour):
    return ", ".join(f"0x{part:02X}" for part in colour)


def radius_name(name):
    return "k" + (camel(name[len("RADIUS_"):]) if name != "RADIUS" else "Regular")


def header():
    names = [name for name in vars(P) if name.isupper()]
    colours = [name for name in names if is_colour(getattr(P, name))]
    radii = [name for name in names if name.startswith("RADIUS")]
    out = ["// Written at build time from the art's palette; change the values there.",
           "#pragma once", "", "#include <QColor>", "", "#include <array>",
           "#include <string_view>", "", "namespace Palette {", ""]
    entries = []
    for name in colours:
        out.append(f"inline constexpr QColor k{camel(name)}{{{parts_of(getattr(P, name))}}};")
        entries.append((name, f"k{camel(name)}"))
    for group, (kind, parts) in GROUPS.items():
        out += ["", f"struct {kind} {{", f"    QColor {', '.join(parts)};", "};",
                f"namespace {camel(group)} {{"]
        for key, colours_of_key in getattr(P, group).items():
            values = ", ".join(f"QColor{{{parts_of(colour)}}}" for colour in colours_of_key)
            out.append(f"inline constexpr {kind} k{camel(key)}{{{values}}};")
            entries += [(f"{group}.{key}.{part}", f"{camel(group)}::k{camel(key)}.{part}")
                        for part in parts]
        out.append("}")
    out += ["", "struct Entry {", "    std::string_view name;", "    QColor colour;", "};",
            "/// Every colour above under its name in the art's palette.",
            "inline constexpr std::array kEntries{"]
    out += [f'    Entry{{"{name}", {value}}},' for name, value in entries]
    out += ["};", "",
            "/// What the screens paint and style with beside the art's palette, each named for "
            "its use."]
    out += [f"inline constexpr QColor k{camel(name)}{{{parts_of(getattr(S, name))}}};"
            for name in vars(S) if name.isupper() and is_colour(getattr(S, name))]
    out += ["", "}", "", "/// Corner radii in design pixels.", "namespace Radius {", ""]
    out += [f"inline constexpr int {radius_name(name)} = {getattr(P, name)};" for name in radii]
    out += ["", "struct Entry {", "    std::string_view name;", "    int pixels;", "};",
            "/// Every radius above under its name in the art's palette.",
            "inline constexpr std::array kEntries{"]
    out += [f'    Entry{{"{name}", {radius_name(name)}}},' for name in radii]
    out += ["};", "", "}", ""]
    return "\n".join(out)


def main():
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write(header())


if __name__ == "__main__":
    main()
