"""The include check on small trees made for each case: what it refuses, what it lets pass."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parents[3] / "tools" / "workshop" / "check_includes.py"

# A folder of every tier and a stand-alone deliverable, each with one header.
FOLDERS = ["platform", "sdk", "proto", "core", "net", "audio", "ui", "game", "commerce", "chat",
           "login", "onboarding", "mainwindow", "app", "sightkit"]


def run_check(files):
    """The checker's exit code and output on a tree of FOLDERS plus files (path → text)."""
    with tempfile.TemporaryDirectory() as root:
        tree = {f"src/{folder}/{folder.capitalize()}.h": "#pragma once\n" for folder in FOLDERS}
        tree.update(files)
        for path, text in tree.items():
            (Path(root) / path).parent.mkdir(parents=True, exist_ok=True)
            (Path(root) / path).write_text(text)
        done = subprocess.run([sys.executable, str(CHECKER), "--root", root],
                              capture_output=True, text=True)
        return done.returncode, done.stdout


def includes(folder, *names, bracket='"'):
    close = '"' if bracket == '"' else ">"
    lines = [f"#include {bracket}{name}{close}\n" for name in names]
    return {f"src/{folder}/Use{len(names)}.cpp": "".join(lines)}


class IncludeCheck(unittest.TestCase):
    def assertRefused(self, files, *messages):
        code, out = run_check(files)
        self.assertEqual(code, 1, out)
        for message in messages:
            self.assertIn(message, out)

    def assertAccepted(self, files):
        code, out = run_check(files)
        self.assertEqual((code, out), (0, ""))

    def test_includes_down_the_tiers_and_one_way_between_peers_pass(self):
        files = {}
        files.update(includes("app", "mainwindow/Mainwindow.h", "chat/Chat.h", "platform/x.h"))
        files.update(includes("mainwindow", "chat/Chat.h", "login/Login.h", "ui/Ui.h"))
        # Screens may use feature services; peers of one tier may use each other one way.
        files.update(includes("chat", "game/Game.h", "commerce/Commerce.h", "login/Login.h",
                              "sightkit/Sightkit.h"))
        files.update(includes("login", "onboarding/Onboarding.h", "core/Core.h"))
        files.update(includes("net", "audio/Audio.h", "proto/Proto.h", "sdk/Sdk.h"))
        files.update(includes("sightkit", "platform/Platform.h", "sdk/Sdk.h"))
        self.assertAccepted(files)

    def test_a_cycle_of_three_folders_in_one_tier_is_named(self):
        files = {}
        files.update(includes("chat", "login/Login.h"))
        files.update(includes("login", "onboarding/Onboarding.h"))
        files.update(includes("onboarding", "../chat/Chat.h"))
        self.assertRefused(files, "include cycle: chat → login → onboarding → chat",
                           "src/onboarding/Use1.cpp:1: onboarding includes ../chat/Chat.h")

    def test_two_folders_that_include_each_other_are_a_cycle(self):
        files = {"src/net/A.cpp": '#include "audio/Audio.h"\n',
                 "src/audio/B.cpp": '#include "net/Net.h"\n'}
        code, out = run_check(files)
        self.assertEqual(code, 1)
        self.assertEqual(out.count("include cycle"), 1, out)
        self.assertIn("include cycle: audio → net → audio", out)

    def test_an_include_of_a_higher_tier_is_refused(self):
        cases = [
            ("core", "ui/Ui.h", "core (core) includes ui/Ui.h of the higher tier toolkit"),
            ("game", "chat/Chat.h", "game (feature services) includes chat/Chat.h of the "
                                    "higher tier screens"),
            ("login", "mainwindow/Mainwindow.h", "of the higher tier hubs"),
            ("platform", "sdk/Sdk.h", "platform (system) includes sdk/Sdk.h"),
            ("mainwindow", "app/App.h", "of the higher tier app"),
            ("sightkit", "core/Core.h", "sightkit stands alone but includes core/Core.h"),
        ]
        for folder, name, message in cases:
            for bracket in ('"', "<"):
                with self.subTest(folder=folder, name=name, bracket=bracket):
                    self.assertRefused(includes(folder, name, bracket=bracket), message)

    def test_a_feature_service_includes_nothing_of_views(self):
        views = {"src/commerce/views/Dialog.h": "#pragma once\n",
                 "src/commerce/views/pay/PayDialog.h": "#pragma once\n"}
        refused = [
            ("src/commerce/Service.cpp", '"commerce/views/Dialog.h"'),
            ("src/commerce/shop/Orders.cpp", '"../views/pay/PayDialog.h"'),
            ("src/commerce/Service.h", "<commerce/views/Dialog.h>"),
            ("src/game/Game.cpp", '"commerce/views/pay/PayDialog.h"'),
        ]
        for path, name in refused:
            with self.subTest(path=path, name=name):
                self.assertRefused({**views, path: f"#include {name}\n"},
                                   f"{path}:1: {path.split('/')[1]} includes {name[1:-1]} of "
                                   "views/ outside its views/")
        # The views use the service and each other; a screen above may include them.
        self.assertAccepted({**views,
                             "src/commerce/views/Dialog.cpp": '#include "commerce/Commerce.h"\n'
                             '#include "commerce/views/pay/PayDialog.h"\n',
                             "src/commerce/views/pay/PayDialog.cpp":
                                 '#include "../common/Frame.h"\n#include "game/Game.h"\n',
                             "src/chat/Page.cpp": '#include "commerce/views/Dialog.h"\n',
                             "src/game/Use.cpp": '#include "game/reviews/Score.h"\n'})

    def test_the_system_and_qt_doors_to_it_stay_in_platform(self):
        headers = ["QDBusInterface", "QtDBus/QDBusConnection", "QtDBus", "qdbusreply.h",
                   "qpa/qplatformwindow.h", "QtGui/qpa/qplatformnativeinterface.h",
                   "QtGui/6.8.2/QtGui/private/qtx11extras_p.h", "private/qwidget_p.h",
                   "QtGui/qguiapplication_platform.h", "qnativeinterface.h",
                   "QAbstractNativeEventFilter", "QX11Info", "xcb/xcb.h", "unistd.h"]
        for header in headers:
            with self.subTest(header=header):
                self.assertRefused(includes("ui", header, bracket="<"), f"<{header}> outside")
                self.assertAccepted(includes("platform", header, bracket="<"))
        uses = {"src/ui/Native.cpp": "#include <QGuiApplication>\n"
                "auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();\n"}
        self.assertRefused(uses, "src/ui/Native.cpp:2: QNativeInterface outside platform/")
        for cmake in ["find_package(Qt6 REQUIRED COMPONENTS DBus)\n",
                      "target_link_libraries(app PRIVATE Qt::DBus)\n",
                      "target_link_libraries(app PRIVATE Qt6::DBus)\n"]:
            with self.subTest(cmake=cmake):
                self.assertRefused({"src/app/CMakeLists.txt": cmake},
                                   "src/app/CMakeLists.txt: links Qt's D-Bus module")
        self.assertAccepted({"src/ui/Gui.cpp": "#include <QGuiApplication>\n#include <QWindow>\n"
                             "// QNativeInterface is for the platform folder alone.\n"})

    def test_a_cycle_between_the_parts_of_a_folder_is_named_once(self):
        cases = [
            ({"src/float/ball/Ball.cpp": '#include "float/menu/Menu.h"\n',
              "src/float/menu/Menu.cpp": '#include "float/ball/Ball.h"\n'},
             "include cycle: float/ball → float/menu → float/ball",
             "src/float/menu/Menu.cpp:1: float/menu includes float/ball/Ball.h"),
            # The folder's own files are one part; a file further down belongs to its sub-folder.
            ({"src/net/Gateway.cpp": '#include "net/session/auth/Token.h"\n',
              "src/net/session/Session.cpp": '#include "net/Gateway.h"\n'},
             "include cycle: net → net/session → net",
             "src/net/Gateway.cpp:1: net includes net/session/auth/Token.h"),
            # Relative and angle-bracket includes count; three parts that reach each other are
            # one cycle.
            ({"src/game/detect/Detect.cpp": '#include "../launch/Launch.h"\n',
              "src/game/launch/Launch.cpp": "#include <game/session/Session.h>\n"
                                            '#include "game/detect/Detect.h"\n',
              "src/game/session/Session.cpp": '#include "game/detect/Detect.h"\n'},
             "include cycle: game/detect → game/launch → game/detect",
             "src/game/detect/Detect.cpp:1: game/detect includes ../launch/Launch.h"),
            # A stand-alone deliverable is checked inside too.
            ({"src/sightkit/engines/Ocr.h": '#include "sightkit/backends/Results.h"\n',
              "src/sightkit/backends/Local.cpp": '#include "sightkit/engines/Ocr.h"\n'},
             "include cycle: sightkit/backends → sightkit/engines → sightkit/backends",
             "src/sightkit/engines/Ocr.h:1: sightkit/engines includes sightkit/backends/Results.h"),
        ]
        for files, cycle, link in cases:
            with self.subTest(cycle=cycle):
                code, out = run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{cycle}\n", out)
                self.assertIn(link, out)
                self.assertEqual(out.count("include cycle"), 1, out)

    def test_a_cycle_between_the_parts_of_a_sub_folder_is_named_at_any_depth(self):
        cases = [
            # A sub-folder's own files and a folder below it.
            ({"src/float/ball/Ball.cpp": '#include "float/ball/render/Sprite.h"\n',
              "src/float/ball/render/Sprite.cpp": '#include "float/ball/Ball.h"\n'},
             ["include cycle: float/ball → float/ball/render → float/ball"],
             "src/float/ball/render/Sprite.cpp:1: float/ball/render includes float/ball/Ball.h"),
            # Two sibling folders three levels down, one of them by a relative include.
            ({"src/chat/model/voice/a/A.cpp": '#include "../b/B.h"\n',
              "src/chat/model/voice/b/B.cpp": '#include "chat/model/voice/a/A.h"\n'},
             ["include cycle: chat/model/voice/a → chat/model/voice/b → chat/model/voice/a"],
             "src/chat/model/voice/a/A.cpp:1: chat/model/voice/a includes ../b/B.h"),
            # A cycle in each of two folders, one inside the other, is named in each; above them
            # the parts use each other one way.
            ({"src/game/launch/Launch.cpp": '#include "game/launch/steps/Step.h"\n'
                                            '#include "game/detect/Detect.h"\n',
              "src/game/launch/steps/Step.cpp": '#include "game/launch/Launch.h"\n'
                                                '#include "game/launch/steps/x/X.h"\n',
              "src/game/launch/steps/x/X.cpp": '#include "game/launch/steps/Step.h"\n'},
             ["include cycle: game/launch → game/launch/steps → game/launch",
              "include cycle: game/launch/steps → game/launch/steps/x → game/launch/steps"],
             "src/game/launch/steps/x/X.cpp:1: game/launch/steps/x includes "
             "game/launch/steps/Step.h"),
        ]
        for files, cycles, link in cases:
            with self.subTest(cycle=cycles[0]):
                code, out = run_check(files)
                self.assertEqual(code, 1, out)
                for cycle in cycles:
                    self.assertIn(f"{cycle}\n", out)
                self.assertIn(link, out)
                self.assertEqual(out.count("include cycle"), len(cycles), out)

    def test_parts_of_a_folder_that_use_each_other_one_way_pass(self):
        files = {
            "src/float/Coordinator.cpp": '#include "float/ball/Ball.h"\n'
                                         '#include "float/menu/Menu.h"\n',
            "src/float/ball/Ball.cpp": '#include "float/menu/Menu.h"\n#include "Ball.h"\n',
            "src/float/ball/render/Sprite.cpp": '#include "float/ball/Ball.h"\n',
            "src/float/menu/Menu.cpp": '#include "../hotkeys/Keys.h"\n',
            "src/float/hotkeys/Keys.cpp": '#include "chat/Chat.h"\n',
            # The same sub-folder names in another folder are other parts.
            "src/chat/hotkeys/Keys.cpp": '#include "chat/menu/Menu.h"\n',
        }
        self.assertAccepted(files)

    def test_a_folder_without_a_tier_is_refused(self):
        self.assertRefused({"src/gadgets/Gadget.h": "#pragma once\n"},
                           "src/gadgets/: a folder without a tier")


if __name__ == "__main__":
    unittest.main()
