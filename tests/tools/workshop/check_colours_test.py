"""The colour check on small trees made for each case: what it refuses, with its file and line,
and what it lets pass."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[3] / "tools" / "workshop" / "check_colours.py"


def run_check(files):
    """The checker's exit code and output lines on a tree of files (path → text)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            (Path(root) / path).parent.mkdir(parents=True, exist_ok=True)
            (Path(root) / path).write_text(text, encoding="utf-8")
        done = subprocess.run([sys.executable, str(CHECKER), "--root", root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


class ColourCheck(unittest.TestCase):
    def assert_each_refused(self, cases):
        """Each line, alone in a source, is refused at its line as the colour named."""
        for line, what in cases:
            with self.subTest(line=line):
                code, out = run_check({"src/chat/Page.cpp": "#include <QColor>\n\n" + line + "\n"})
                self.assertEqual(code, 1, out)
                self.assertEqual(out, [f"src/chat/Page.cpp:3: colour {what} written out; "
                                       "name it in the palette (src/ui/style)"])

    def test_each_way_of_writing_a_colour_is_refused_at_its_line(self):
        cases = [
            ('label->setStyleSheet("color: #333333;");', "#333333"),
            ('auto sheet = QStringLiteral("background:#FFF;");', "#FFF"),
            ('auto tint = QColor(QStringLiteral("#ff3c22"));', "#ff3c22"),
            ('const char* kFill = "#CCFFFFFF";', "#CCFFFFFF"),
            ('auto sheet = "QWidget { background: rgba(0, 0, 0, 0.06); }";', "rgba()"),
            ('auto sheet = "border: 1px solid RGB(1,2,3)";', "RGB()"),
            ('auto sheet = "stop:0 hsva(10, 20, 30, 40)";', "hsva()"),
            ('auto sheet = "QLabel { color: white; }";', "white"),
            ('auto sheet = "border: 1px solid black;";', "black"),
            ("auto html = \"<span style='color:Gold'>\";", "Gold"),
            ("painter.setBrush(QColor(0, 0, 0, kAlpha));", "QColor(0…"),
            ("painter.setPen(QColor{0x22, 0xC5, 0x5E});", "QColor{0x22…"),
            ("constexpr QColor kDim{0, 0, 0, 160};", "QColor kDim{0…"),
            ("pixel = qRgba(0, 0, 0, 0);", "qRgba(0…"),
            ("auto c = QColor::fromRgbF(0.5, 0.5, 0.5);", "QColor::fromRgbF(0.5…"),
            ("gradient.setColorAt(0, rgba(163, 152, 133, 179));", "rgba(163…"),
            ("painter.setPen(Qt::white);", "Qt::white"),
            ("QColor text = Qt::darkGray;", "Qt::darkGray"),
            ("painter.setPen(QColor(Qt::GlobalColor::white));", "Qt::GlobalColor::white"),
            ('auto tint = QColor("red");', "red"),
            ('auto tint = QColor(QStringLiteral("Navy"));', "Navy"),
            ('auto tint = QColor::fromString(u"gold");', "gold"),
            ('QColor tint{QLatin1String("white")};', "white"),
            ('tint.setNamedColor("black");', "black"),
        ]
        self.assert_each_refused(cases)

    def test_a_number_taken_as_a_pixels_colour_or_a_colour_put_together_from_a_format_is_refused(
            self):
        cases = [
            ("auto rim = QRgb(0xFF336699);", "QRgb(0xFF336699…"),
            ("pixel[x] = QRgb{0x80000000};", "QRgb{0x80000000…"),
            ("auto rim = static_cast<QRgb>(0xFF336699);", "static_cast<QRgb>(0xFF336699…"),
            ("constexpr QRgb kRim = 0xFF336699;", "QRgb kRim = 0xFF336699…"),
            ("const QRgb kRim{0xFF336699};", "QRgb kRim{0xFF336699…"),
            ("const QRgb kRims[] = {0xFF000000, 0xFFFFFFFF};", "QRgb kRims[] ={0xFF000000…"),
            ("auto tint = QColor(QRgb(0xFF336699));", "QRgb(0xFF336699…"),
            ('auto tint = QColor("#%1").arg(hex);', "#%1"),
            ('auto tint = QColor(QStringLiteral("#%1%2").arg(red, green));', "#%1%2"),
            ('auto tint = QColor(QString("#%1").arg(rgb, 6, 16, QLatin1Char(\'0\')));', "#%1"),
            ('auto hex = QStringLiteral("#FF%1%2").arg(green).arg(blue);', "#FF%1%2"),
            ('auto sheet = "color: " + QStringLiteral("#%1").arg(hex) + ";";', "#%1"),
            ('label->setStyleSheet(QStringLiteral("QLabel { color: #%1; }").arg(hex));', "#%1"),
            ('label->setStyleSheet("QLabel { border: 1px solid " "#%1%2; }");', "#%1%2"),
            ('auto tint = QColor(QStringLiteral("border: 1px solid #%1;").arg(hex));', "#%1"),
        ]
        self.assert_each_refused(cases)

    def test_arithmetic_on_pixels_and_formats_of_other_things_pass(self):
        source = "\n".join([
            '#include "ui/style/Palette.h"',
            "auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));",
            "const QRgb clear = Palette::kClear.rgba();",
            "pixel[x] = qRgba(fadedOpaque * qRed(pixel[x]) / 255,",
            "                 fadedOpaque * qGreen(pixel[x]) / 255,",
            "                 fadedOpaque * qBlue(pixel[x]) / 255, fadedOpaque);",
            "pixel[x] = qRgba(faded * qRed(pixel[x]) / alpha, faded * qGreen(pixel[x]) / alpha,",
            "                 faded * qBlue(pixel[x]) / alpha, faded);",
            "line[x] = QRgb(blurred[std::size_t(y) * width + x]) << 24;",
            "auto shade = QRgb(Palette::kInk.rgba());",
            'auto rule = QStringLiteral("QPushButton#%1 { border: none; }").arg(name);',
            'button->setStyleSheet(QStringLiteral("QPushButton#%1 { border: none; }").arg(name));',
            'auto room = QStringLiteral("房间#%1").arg(number);',
            'auto anchor = QStringLiteral("page#%1").arg(section);',
            'label->setStyleSheet(QStringLiteral("font-size: %1px;").arg(size));',
        ]) + "\n"
        self.assertEqual(run_check({"src/chat/mainpage/FadeEffect.cpp": source}), (0, []))

    def test_what_is_no_colour_passes(self):
        source = "\n".join([
            '#include "ui/style/Palette.h"',
            "#include <QColor>",
            "// A comment may say #333333 or QColor(0, 0, 0); so may a block:",
            "/* rgba(0, 0, 0, 0.5) and Qt::white */",
            'auto sheet = "QPushButton#add { background: transparent; }";',
            'auto more = "QWidget#confirmBar:hover { border: none; }";',
            'auto url = QStringLiteral("https://example.org/page#section");',
            'auto id = QStringLiteral("房间#123");',
            'auto entity = QStringLiteral("&#123;");',
            'auto tab = QStringLiteral("background:#%1;").arg(value);',
            'auto words = tr("the white cat, a red letter day");',
            'auto sheet2 = "QLabel { color: " + StyleSheet::colour(Palette::kInk) + "; }";',
            "image.fill(Qt::transparent);",
            "auto pixel = qRgba(alpha * qRed(p) / 255, 0, 0, alpha);",
            "auto shade = QColor(Palette::kBlack);",
            "auto copy = QColor(colour);",
            "auto text = item.rgba(0);",
            "const char quote = '\"'; const char* after = \"plain\";",
            'auto raw = R"(#playbackPanel { border-radius: 4px; })";',
            'auto named = QColor(QStringLiteral("transparent"));',
            'auto name = QString("red"); auto parsed = QColor::fromString(name);',
            'label->setObjectName(QStringLiteral("white"));',
        ]) + "\n"
        self.assertEqual(run_check({"src/chat/Page.cpp": source}), (0, []))

    def test_the_palette_folder_may_write_out_its_colours(self):
        files = {"src/ui/style/StyleSheet.cpp": 'auto clear = "background: #00000000;";\n',
                 "src/ui/style/generated/PaletteValues.h":
                     "inline constexpr QColor kInk{0x33, 0x33, 0x33, 0xFF};\n",
                 "src/ui/guide/Mask.cpp": 'auto rim = "#FFDEAC";\n'}
        self.assertEqual(run_check(files), (1, [
            "src/ui/guide/Mask.cpp:1: colour #FFDEAC written out; "
            "name it in the palette (src/ui/style)"]))

    def test_a_colour_in_a_raw_string_is_named_at_its_own_line(self):
        source = 'auto sheet = QStringLiteral(R"(\nQLabel { border: none; }\n' \
                 'QLabel[empty="true"] { color: #999999; }\n)");\n'
        self.assertEqual(run_check({"src/vision/Dialog.cpp": source}), (1, [
            "src/vision/Dialog.cpp:3: colour #999999 written out; "
            "name it in the palette (src/ui/style)"]))

    def test_only_sources_are_read(self):
        files = {"src/pet/shaders/fill.frag": "vec4 tint = vec4(1.0); // #FFFFFF\n",
                 "resources/art.cpp": 'auto x = "#123456";\n',
                 "tests/chat/PageTest.cpp": 'EXPECT_EQ(colour, QColor("#333333"));\n'}
        self.assertEqual(run_check(files), (0, []))

    def test_qml_is_read_for_its_strings_qt_functions_and_colour_properties(self):
        source = "\n".join([
            "import QtQuick",
            'Rectangle { color: "#333333" }',
            "Rectangle { color: Qt.rgba(0.0, 0.0, 0.0, 0.75) }",
            "Text { text: row.value; color: 'white'; font.pixelSize: 12 }",
            'Rectangle { border.color: hovered ? "Gold" : "transparent" }',
            '    readonly property color kRim: "#40000000"',
            "    property string sheet: \"QLabel { color: rgb(1, 2, 3); }\"",
            # What is no colour: a named colour's word that no colour property is given, the
            # palette's names, Qt's functions over named colours, and comments.
            'Text { text: "white"; color: colours.roomBadgeText }',
            "Rectangle { color: Qt.rgba(colours.black.r, 0, 0, 0.5); opacity: 0.5 }",
            '// color: "#FFFFFF" and Qt.rgba(1, 1, 1, 1)',
            '/* border.color: "black" */ Item { id: white; objectName: "red" }',
        ]) + "\n"
        code, out = run_check({"src/roomscene/qml/Scene.qml": source})
        self.assertEqual(code, 1, out)
        self.assertEqual(out, [f"src/roomscene/qml/Scene.qml:{line}: colour {what} written out; "
                               "name it in the palette (src/ui/style)"
                               for line, what in [(2, "#333333"), (3, "Qt.rgba(0.0…"),
                                                  (4, "white"), (5, "Gold"), (6, "#40000000"),
                                                  (7, "rgb()")]])

    def test_a_colour_in_literals_the_compiler_joins_or_in_a_call_over_lines_is_refused(self):
        cases = [
            ('auto sheet = "QLabel { color: "\n             "white; }";', 4, "white"),
            ('auto sheet = QStringLiteral("QLabel { background: ") +\n'
             '             QStringLiteral("gold; }");', 4, "gold"),
            ('auto sheet = "QLabel { color: #33"\n             "3333; }";', 3, "#333333"),
            ('auto sheet = "QLabel { color: #33\\\n3333; }";', 3, "#333333"),
            ('auto sheet = "stop:0 rgba"\n             "(0, 0, 0, 0)";', 3, "rgba()"),
            ("painter.setPen(QColor( // the rim\n    0x22, 0xC5, 0x5E));", 3, "QColor(0x22…"),
            ("auto c = QColor::fromRgb(/* red */ 255, 0, 0);", 3, "QColor::fromRgb(255…"),
            ("painter.setPen(Qt::\n    white);", 3, "Qt::white"),
            ('auto sheet = QStringLiteral(R"css(\nQLabel[text=")"] {\n  color: white;\n})css");',
             5, "white"),
        ]
        for line, at, what in cases:
            with self.subTest(line=line):
                code, out = run_check({"src/chat/Page.cpp": "#include <QColor>\n\n" + line + "\n"})
                self.assertEqual(code, 1, out)
                self.assertEqual(out, [f"src/chat/Page.cpp:{at}: colour {what} written out; "
                                       "name it in the palette (src/ui/style)"])

    def test_literals_that_stay_apart_and_the_palettes_names_over_lines_pass(self):
        source = "\n".join([
            '#include "ui/style/Palette.h"',
            'auto sheet = "QLabel { color: "',
            "             + StyleSheet::colour(Palette::kInk) + \"; }\";",
            'auto first = "color: "; auto second = "white";',
            'auto pair = words("color: ", "white");',
            "auto shade = QColor( // the ink, half as strong",
            "    Palette::kInk);",
        ]) + "\n"
        self.assertEqual(run_check({"src/chat/Page.cpp": source}), (0, []))

    def test_a_qml_colour_is_read_to_the_end_of_its_binding_however_many_lines(self):
        source = "\n".join([
            "import QtQuick",
            "Rectangle {",
            "    color: hovered",
            '        ? "white"',
            '        : "black"',
            "    border.color: {",
            '        if (state === "red")',
            '            return "gold"',
            '        switch (mode) { case "navy": return "teal" }',
            '        return "transparent"',
            "    }",
            "    property color rim: pressed ? colours.roomDebugChipRim",
            '                                : "silver"',
            "    Rectangle { color: Qt.rgba( // the shade",
            "                    0.0, 0.0, 0.0, 0.75) }",
            '    Text { color: pick(hovered,\n                       "ivory") }',
            "}",
        ]) + "\n"
        code, out = run_check({"src/roomscene/qml/Scene.qml": source})
        self.assertEqual(code, 1, out)
        self.assertEqual(out, [f"src/roomscene/qml/Scene.qml:{line}: colour {what} written out; "
                               "name it in the palette (src/ui/style)"
                               for line, what in [(4, "white"), (5, "black"), (8, "gold"),
                                                  (9, "teal"), (13, "silver"),
                                                  (14, "Qt.rgba(0.0…"), (17, "ivory")]])

    def test_a_qml_binding_over_lines_with_the_palettes_names_passes(self):
        source = "\n".join([
            "import QtQuick",
            "Rectangle {",
            "    color: hovered",
            "        ? colours.roomUploadBadgeHover",
            "        : colours.roomUploadBadge",
            '    text: "white"',
            "    border.color: {",
            '        if (state === "red" || "gold" == mode)',
            "            return colours.roomDebugChipRim",
            "        return colours.roomDebugChip",
            "    }",
            '    objectName: "black"',
            "    Rectangle { color: Qt.rgba(colours.black.r,",
            "                               0, 0, 0.5) }",
            '    Text { color: colours.roomCardName; text: "red" }',
            "}",
        ]) + "\n"
        self.assertEqual(run_check({"src/roomscene/qml/Scene.qml": source}), (0, []))


if __name__ == "__main__":
    unittest.main()
