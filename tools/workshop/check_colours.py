"""Refuses a colour written out in src/ outside the palette: every colour the widgets paint or
style with has a name in src/ui/style (and the header generated from the art's palette).

A colour written out is, in a string: "#rgb", "#rgba", "#rrggbb", "#aarrggbb", rgb()/rgba(),
hsl()/hsla()/hsv()/hsva(), or a named colour given to a colour property of a style sheet ("color:
white"); in code: QColor(…)/QColor{…} (a variable's too), qRgb()/qRgba(), QColor::fromRgb…/fromHsv…/
fromHsl… or an rgb()/rgba() helper with a number first, or one of Qt's named colours (Qt::white…).
`transparent` and Qt::transparent are no colour of the palette but its absence, and pass.

In QML the same holds for its strings and their colour properties; a colour is also one of Qt's
functions that make one from numbers (Qt.rgba(…), Qt.hsla(…)…), or a named colour given to a
colour property (color: "white", border.color: hovered ? "white" : …, property color c: "gold").

usage: check_colours.py [--root CHECKOUT]   (the checkout this script lies in by default)
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".cc")
QML_SUFFIX = ".qml"
# The palette itself and what is made from it.
PALETTE_FOLDER = "src/ui/style/"

HEX = r"[0-9A-Fa-f]"
HEX_COLOUR = re.compile(rf"(?<![\w&#])#(?:{HEX}{{8}}|{HEX}{{6}}|{HEX}{{3,4}})(?![\w-])")
FUNCTION_COLOUR = re.compile(r"(?<![\w-])(?:rgba?|hsla?|hsva?)\s*\(", re.IGNORECASE)
# A colour property of a style sheet or of rich text, up to the end of its value.
COLOUR_PROPERTY = re.compile(
    r"(?<![\w-])(?:color|background(?:-color)?|border(?:-(?:top|right|bottom|left))?"
    r"(?:-color)?|outline(?:-color)?|selection-(?:background-)?color|"
    r"alternate-background-color|gridline-color)\s*:([^;{}]*)", re.IGNORECASE)
# The colour keywords a style sheet reads, as Qt takes them from SVG.
NAMED_COLOURS = frozenset("""
aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue blueviolet
brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson cyan darkblue
darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta darkolivegreen darkorange
darkorchid darkred darksalmon darkseagreen darkslateblue darkslategray darkslategrey darkturquoise
darkviolet deeppink deepskyblue dimgray dimgrey dodgerblue firebrick floralwhite forestgreen
fuchsia gainsboro ghostwhite gold goldenrod gray grey green greenyellow honeydew hotpink indianred
indigo ivory khaki lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan
lightgoldenrodyellow lightgray lightgreen lightgrey lightpink lightsalmon lightseagreen
lightskyblue lightslategray lightslategrey lightsteelblue lightyellow lime limegreen linen magenta
maroon mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue
mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose moccasin
navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen
paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple red rosybrown
royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue slategray
slategrey snow springgreen steelblue tan teal thistle tomato turquoise violet wheat white
whitesmoke yellow yellowgreen""".split())
WORD = re.compile(r"(?<![\w-])[A-Za-z]+(?![\w-])")

NUMBER = r"(?:0[xX][0-9A-Fa-f]+|\d+(?:\.\d*)?)"
CODE_COLOUR = re.compile(
    rf"\b(?:QColor(?:\s+\w+)?\s*[({{]|QColor::from(?:Rgb|Rgba|RgbF|Rgba64|Hsv|HsvF|Hsl|HslF)\s*\(|"
    rf"qRgba?\s*\(|qRgba64\s*\(|(?<!\.)(?<!->)\brgba?\s*\()\s*{NUMBER}")
GLOBAL_COLOUR = re.compile(
    r"\bQt::(?:white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|"
    r"darkMagenta|yellow|darkYellow|gray|darkGray|lightGray)\b")

# A string or character literal (raw strings included), or a comment.
LEXEME = re.compile(
    r'(?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\((?P<rawtext>.*?)\)(?P=delim)")'
    r'|(?P<string>(?:u8|[uUL])?"(?P<text>(?:[^"\\\n]|\\.)*)")'
    r"|(?P<char>'(?:[^'\\\n]|\\.)*')"
    r"|(?P<line>//[^\n]*)"
    r"|(?P<block>/\*.*?\*/)", re.DOTALL)

# QML: a string literal or a comment; a colour property's name up to its colon; what ends a
# property's value; and Qt's functions that make a colour from numbers.
QML_LEXEME = re.compile(
    r'(?P<string>"(?P<text>(?:[^"\\\n]|\\.)*)"|\'(?P<single>(?:[^\'\\\n]|\\.)*)\')'
    r"|(?P<line>//[^\n]*)"
    r"|(?P<block>/\*.*?\*/)", re.DOTALL)
QML_COLOUR_PROPERTY = re.compile(r"(?<![\w.])(?:\w+\.)*\w*[cC]olor\s*:(?!:)")
QML_VALUE_END = re.compile(r"[;{}\n]")
QML_FUNCTION_COLOUR = re.compile(rf"\bQt\s*\.\s*(?:rgba|hsla|hsva)\s*\(\s*-?{NUMBER}")


def listed_files(root):
    """The C, C++ and QML files below src/ that git knows or would add; every one when root is no
    checkout."""
    if (root / ".git").exists():
        try:
            out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard",
                                  "src"], cwd=root, capture_output=True, text=True,
                                 check=True).stdout
            return sorted(p for p in out.split("\n")
                          if p.endswith(SOURCE_SUFFIXES + (QML_SUFFIX,)))
        except (OSError, subprocess.CalledProcessError):
            pass
    return sorted(p.relative_to(root).as_posix() for p in (root / "src").rglob("*")
                  if p.is_file() and p.name.endswith(SOURCE_SUFFIXES + (QML_SUFFIX,)))


def colours_in_text(text):
    """(offset, what) for each colour that the text of one string literal writes out."""
    found = [(m.start(), m.group(0)) for m in HEX_COLOUR.finditer(text)]
    found += [(m.start(), m.group(0).rstrip("( ") + "()") for m in FUNCTION_COLOUR.finditer(text)]
    for declaration in COLOUR_PROPERTY.finditer(text):
        found += [(declaration.start(1) + word.start(), word.group(0))
                  for word in WORD.finditer(declaration.group(1))
                  if word.group(0).lower() in NAMED_COLOURS]
    return found


def split(source):
    """The source as (offset, kind, text) pieces: code, and the text of each string literal;
    comments and character literals are left out."""
    pieces, at = [], 0
    for lexeme in LEXEME.finditer(source):
        pieces.append((at, "code", source[at:lexeme.start()]))
        if lexeme.group("raw") is not None:
            pieces.append((lexeme.start("rawtext"), "string", lexeme.group("rawtext")))
        elif lexeme.group("string") is not None:
            pieces.append((lexeme.start("text"), "string", lexeme.group("text")))
        else:
            # What a comment or character literal hides must not join the code around it.
            pieces.append((lexeme.start(), "code", " "))
        at = lexeme.end()
    pieces.append((at, "code", source[at:]))
    return pieces


def findings(source):
    """(line, what) for each colour written out in a C++ source."""
    found = []
    for offset, kind, text in split(source):
        if kind == "string":
            hits = [(offset + at, colour) for at, colour in colours_in_text(text)]
        else:
            hits = [(offset + m.start(), m.group(0) + "…") for m in CODE_COLOUR.finditer(text)]
            hits += [(offset + m.start(), m.group(0)) for m in GLOBAL_COLOUR.finditer(text)]
        found += [(source.count("\n", 0, at) + 1, what) for at, what in hits]
    return sorted(set(found))


def qml_findings(source):
    """(line, what) for each colour written out in a QML file."""
    found, at, in_colour_value = [], 0, False

    def code(offset, text):
        """Notes the colours of a piece of code and whether it leaves a colour property's value
        open."""
        nonlocal in_colour_value
        found.extend((offset + m.start(), m.group(0) + "…")
                     for m in QML_FUNCTION_COLOUR.finditer(text))
        ends = [m.end() for m in QML_VALUE_END.finditer(text)]
        opens = [m.end() for m in QML_COLOUR_PROPERTY.finditer(text)]
        if ends or opens:
            in_colour_value = bool(opens) and (not ends or opens[-1] > ends[-1])

    for lexeme in QML_LEXEME.finditer(source):
        code(at, source[at:lexeme.start()])
        at = lexeme.end()
        if lexeme.group("string") is None:
            code(lexeme.start(), "\n" if "\n" in lexeme.group(0) else " ")
            continue
        text = lexeme.group("text") if lexeme.group("text") is not None \
            else lexeme.group("single")
        offset = lexeme.start() + 1
        found += [(offset + where, colour) for where, colour in colours_in_text(text)]
        if in_colour_value and text.strip().lower() in NAMED_COLOURS:
            found.append((offset, text.strip()))
    code(at, source[at:])
    return sorted({(source.count("\n", 0, where) + 1, what) for where, what in found})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2])
    root = parser.parse_args().root.resolve()

    refused = 0
    for path in listed_files(root):
        if path.startswith(PALETTE_FOLDER):
            continue
        source = (root / path).read_text(encoding="utf-8", errors="replace")
        read = qml_findings if path.endswith(QML_SUFFIX) else findings
        for line, what in read(source):
            print(f"{path}:{line}: colour {what} written out; name it in the palette "
                  f"(src/ui/style)")
            refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
