"""Refuses a colour written out in src/ outside the palette: every colour the widgets paint or
style with has a name in src/ui/style (and the header generated from the art's palette).

A colour written out is, in a string: "#rgb", "#rgba", "#rrggbb", "#aarrggbb", rgb()/rgba(),
hsl()/hsla()/hsv()/hsva(), or a named colour given to a colour property of a style sheet ("color:
white"); in code: QColor(…)/QColor{…} (a variable's too), qRgb()/qRgba(), QColor::fromRgb…/fromHsv…/
fromHsl… or an rgb()/rgba() helper with a number first, a number taken as a QRgb (QRgb(0x…),
static_cast<QRgb>(…), a QRgb initialised with one), one of Qt's named colours (Qt::white…,
Qt::GlobalColor::white…), or a colour's name given to QColor (QColor("red"), QColor::fromString…).
A colour put together from a format is one too: a text that is all "#" with place markers and hex
digits ("#%1", "#FF%1%2"), or a colour property whose value is such a "#%1…" in a sheet handed
straight to QColor or to setStyleSheet. Arithmetic on a pixel's channels (qRgba(a * qRed(p) / 255,
…)) starts with no number and passes.
`transparent` and Qt::transparent are no colour of the palette but its absence, and pass.
Literals that the compiler joins (side by side, or added with `+`, each alone or in QStringLiteral
and its kin) are read as one text, so a property and its colour may lie on two lines; and a
comment inside a call hides nothing of it.

In QML the same holds for its strings and their colour properties; a colour is also one of Qt's
functions that make one from numbers (Qt.rgba(…), Qt.hsla(…)…), or a named colour given to a
colour property (color: "white", border.color: hovered ? "white" : …, property color c: "gold").
A property's value runs to its end however many lines it takes: an expression continued on the
next line, a JavaScript block `{ … }` (where a string compared with `===` or a `case` label is no
colour), a call over several lines.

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
# A number taken as a pixel's colour: a cast to QRgb or a QRgb (or an array of them) initialised
# with one.
QRGB_COLOUR = re.compile(
    rf"(?:\bQRgb\s*[({{]|\bstatic_cast\s*<\s*QRgb\s*>\s*\(|"
    rf"\bQRgb\s+\w+\s*(?:\[[^\]]*\]\s*)?(?:=\s*\{{?|[({{]))\s*{NUMBER}")
GLOBAL_COLOUR = re.compile(
    r"\bQt\s*::\s*(?:GlobalColor\s*::\s*)?(?:white|black|red|darkRed|green|darkGreen|blue|"
    r"darkBlue|cyan|darkCyan|magenta|darkMagenta|yellow|darkYellow|gray|darkGray|lightGray)\b")

# What makes a colour of the string literal that follows it: a constructor or a parse of a name,
# the literal perhaps wrapped in one of Qt's string macros or constructors.
COLOUR_FROM_TEXT = re.compile(
    r"(?:\bQColor(?:\s+\w+)?\s*[({]|\bQColor\s*::\s*fromString\s*\(|\bsetNamedColor\s*\()\s*"
    r"(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|QString\s*::\s*fromUtf8|"
    r"QString\s*::\s*fromLatin1|QAnyStringView|QString)\s*\(\s*)?(?:u8|[uUL])?$")

# A colour's hex digits with place markers among them, filled in at run time: "#%1", "#FF%1%2".
FORMAT_COLOUR = rf"#(?:{HEX}|%\d+)*%\d+(?:{HEX}|%\d+)*"
FORMAT_COLOUR_TEXT = re.compile(rf"\s*{FORMAT_COLOUR}\s*")
FORMAT_COLOUR_IN_TEXT = re.compile(rf"(?<![\w&#]){FORMAT_COLOUR}(?![\w-])")
# What hands the sheet of the string literal that follows it straight to a widget.
SHEET_FROM_TEXT = re.compile(
    r"\bsetStyleSheet\s*\(\s*(?:(?:QStringLiteral|QLatin1String|QLatin1StringView|"
    r"QString\s*::\s*fromUtf8|QString\s*::\s*fromLatin1|QString)\s*\(\s*)?(?:u8|[uUL])?$")

# A string or character literal (raw strings included), or a comment.
LEXEME = re.compile(
    r'(?P<raw>(?:u8|[uUL])?R"(?P<delim>[^()\\\s]{0,16})\((?P<rawtext>.*?)\)(?P=delim)")'
    r'|(?P<string>(?:u8|[uUL])?"(?P<text>(?:[^"\\\n]|\\.)*)")'
    r"|(?P<char>'(?:[^'\\\n]|\\.)*')"
    r"|(?P<line>//[^\n]*)"
    r"|(?P<block>/\*.*?\*/)", re.DOTALL)

# What may stand between two string literals that the compiler joins into one text: space, `+`,
# and the macros and constructors that wrap each.
LITERAL_GLUE = re.compile(
    r"(?:\s|\+|\)|\b(?:QStringLiteral|QLatin1StringView|QLatin1String|QByteArrayLiteral|"
    r"QString(?:\s*::\s*from(?:Latin1|Utf8))?)\s*\()*")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.DOTALL)
# A backslash at the end of a line inside a literal joins the next line to it.
SPLICE = re.compile(r"\\\n")

# QML: a string literal or a comment; a colour property's name (a property declared as a colour
# too) up to its colon; what continues an expression across the end of a line, at the end of one
# line or the start of the next; and Qt's functions that make a colour from numbers.
QML_LEXEME = re.compile(
    r'(?P<string>"(?P<text>(?:[^"\\\n]|\\.)*)"|\'(?P<single>(?:[^\'\\\n]|\\.)*)\')'
    r"|(?P<line>//[^\n]*)"
    r"|(?P<block>/\*.*?\*/)", re.DOTALL)
QML_COLOUR_PROPERTY = re.compile(
    r"(?:\bproperty\s+color\s+\w+|(?<![\w.])(?:\w+\.)*\w*[cC]olor)\s*:(?!:)")
QML_CONTINUES_LINE = tuple("?:+-*/%&|=<>!,.")
QML_CONTINUES_NEXT = ("?", ":", ".", "+", "-", "*", "/", "%", "&&", "||", "==", "!=", "<", ">")
QML_COMPARED = re.compile(r"(?:[=!]=|\bcase)\s*$")
QML_COMPARED_WITH = re.compile(r"^\s*[=!]=")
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


def shown(what):
    """What was found as one line, as it would be written on one: no breaks, no space around a
    call's parenthesis or a member's dot."""
    return re.sub(r"\s*([({.]|::)\s*", r"\1", re.sub(r"\s+", " ", what))


def masked(source, lexemes):
    """The source with each comment and character literal blanked and each string literal's text
    blanked, its lines kept: the code alone, at the offsets of the source."""
    out = list(source)
    for lexeme, start, end in lexemes:
        for at in range(start, end):
            if out[at] != "\n":
                out[at] = " " if lexeme != "string" else "_"
    return "".join(out)


def joined_literals(source, literals):
    """The texts the compiler makes of the string literals (start, end, text start, text), each
    as (start, text, offsets): literals joined side by side or with `+`, and line splices taken
    out; `start` is where the first of them begins and `offsets` gives each character's place in
    the source."""
    runs, last_end = [], None
    for start, end, text_start, text in literals:
        between = COMMENT.sub(" ", source[last_end:start]) if last_end is not None else None
        if between is None or not LITERAL_GLUE.fullmatch(between):
            runs.append((start, [], []))
        _start, chars, offsets = runs[-1]
        kept = 0
        for splice in list(SPLICE.finditer(text)) + [None]:
            upto = splice.start() if splice else len(text)
            chars.append(text[kept:upto])
            offsets.extend(range(text_start + kept, text_start + upto))
            kept = splice.end() if splice else kept
        last_end = end
    return [(start, "".join(chars), offsets) for start, chars, offsets in runs]


def format_colour(text):
    """(offset, what) when the whole text of a string literal is a colour's format."""
    if FORMAT_COLOUR_TEXT.fullmatch(text):
        return [(len(text) - len(text.lstrip()), text.strip())]
    return []


def handed_format_colours(text):
    """(offset, what) for the value of each colour property that a sheet handed straight to
    QColor or to a widget puts together from a format."""
    return [(declaration.start(1) + colour.start(), colour.group(0))
            for declaration in COLOUR_PROPERTY.finditer(text)
            for colour in FORMAT_COLOUR_IN_TEXT.finditer(declaration.group(1))]


def findings(source):
    """(line, what) for each colour written out in a C++ source."""
    lexemes, literals = [], []
    for lexeme in LEXEME.finditer(source):
        if lexeme.group("raw") is not None:
            literals.append((lexeme.start(), lexeme.end(), lexeme.start("rawtext"),
                             lexeme.group("rawtext")))
            lexemes.append(("string", lexeme.start("rawtext"), lexeme.end("rawtext")))
        elif lexeme.group("string") is not None:
            literals.append((lexeme.start(), lexeme.end(), lexeme.start("text"),
                             lexeme.group("text")))
            lexemes.append(("string", lexeme.start("text"), lexeme.end("text")))
        else:
            lexemes.append(("other", lexeme.start(), lexeme.end()))
    hits = []
    code = masked(source, lexemes)
    for start, text, offsets in joined_literals(source, literals):
        hits += [(offsets[at], colour) for at, colour in colours_in_text(text)]
        before = COMMENT.sub(" ", code[max(0, start - 120):start])
        if COLOUR_FROM_TEXT.search(before) or SHEET_FROM_TEXT.search(before):
            hits += [(offsets[at], colour) for at, colour in handed_format_colours(text)]
    for _start, _end, text_start, text in literals:
        hits += [(text_start + at, colour) for at, colour in format_colour(text)]
    for start, _end, text_start, text in literals:
        if text.strip().lower() in NAMED_COLOURS and COLOUR_FROM_TEXT.search(
                COMMENT.sub(" ", code[max(0, start - 120):start])):
            hits.append((text_start, text.strip()))
    hits += [(m.start(), m.group(0) + "…") for m in CODE_COLOUR.finditer(code)]
    hits += [(m.start(), m.group(0) + "…") for m in QRGB_COLOUR.finditer(code)]
    hits += [(m.start(), m.group(0)) for m in GLOBAL_COLOUR.finditer(code)]
    return sorted({(source.count("\n", 0, at) + 1, shown(what)) for at, what in hits})


def qml_value_end(code, at):
    """Where the value of a property whose colon ends at `at` ends, in code without strings or
    comments: a block at its closing brace; an expression at a `;`, at what closes around it, or
    at the end of a line that neither ends on an operator nor has the next begin with one."""
    start = at + len(code[at:]) - len(code[at:].lstrip())
    depth = 0
    for where in range(start, len(code)):
        char = code[where]
        if char in "([{":
            depth += 1
        elif char in ")]}":
            if depth == 0:
                return where
            depth -= 1
            if depth == 0 and code[start] == "{":
                return where + 1
        elif depth == 0 and char == ";":
            return where
        elif depth == 0 and char == "\n":
            if not (code[start:where].rstrip().endswith(QML_CONTINUES_LINE)
                    or code[where:].lstrip().startswith(QML_CONTINUES_NEXT)):
                return where
    return len(code)


def qml_findings(source):
    """(line, what) for each colour written out in a QML file."""
    lexemes, strings = [], []
    for lexeme in QML_LEXEME.finditer(source):
        if lexeme.group("string") is None:
            lexemes.append(("other", lexeme.start(), lexeme.end()))
            continue
        text = lexeme.group("text") if lexeme.group("text") is not None \
            else lexeme.group("single")
        strings.append((lexeme.start() + 1, text))
        lexemes.append(("string", lexeme.start() + 1, lexeme.end() - 1))
    code = masked(source, lexemes)

    found = [(m.start(), m.group(0) + "…") for m in QML_FUNCTION_COLOUR.finditer(code)]
    for offset, text in strings:
        found += [(offset + where, colour) for where, colour in colours_in_text(text)]
    values = [(m.end(), qml_value_end(code, m.end())) for m in QML_COLOUR_PROPERTY.finditer(code)]
    for offset, text in strings:
        if text.strip().lower() not in NAMED_COLOURS:
            continue
        after = offset + len(text) + 1
        compared = QML_COMPARED.search(code[max(0, offset - 41):offset - 1]) \
            or QML_COMPARED_WITH.match(code[after:after + 40])
        if not compared and any(start <= offset < end for start, end in values):
            found.append((offset, text.strip()))
    return sorted({(source.count("\n", 0, where) + 1, shown(what)) for where, what in found})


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
