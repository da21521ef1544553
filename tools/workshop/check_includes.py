"""Checks the direction of includes in src/: each folder includes only folders of lower tiers and,
within its tier, no chain of includes comes back to where it started. Inside a folder the same
holds between its sub-folders, the folder's own files counting as one more, and so on down at every
depth. Only the platform folder sees the operating system, Qt's D-Bus module or Qt's native
interfaces.

usage: check_includes.py [--root CHECKOUT]   (the checkout this script lies in by default)
"""

import argparse
import os
import re
import subprocess
import sys
from collections import defaultdict
from pathlib import Path

# Lowest first; each folder of src/ lies in exactly one tier. A new folder must be given its tier.
TIERS = [
    ("system", ["platform"]),
    ("kits", ["sdk"]),
    ("data", ["kvstore", "proto"]),
    ("core", ["core"]),
    ("services", ["net", "download", "audio", "account"]),
    ("toolkit", ["ui"]),
    ("feature services", ["game", "vision", "commerce", "mailbox", "voicechanger", "pet"]),
    ("screens", ["chat", "onboarding", "login", "settings", "updater"]),
    ("hubs", ["mainwindow", "float", "roomscene"]),
    ("app", ["app"]),
]
# Deliverables that stand alone: they see only the platform, the layers over the outside kits in
# sdk/ and what they hold themselves. Any folder may include their public headers.
STANDALONE = {"capture_dsp", "sightkit", "pbz_stat_relay", "launcher", "pharox_ffi"}
SYSTEM_FOLDER = "platform"
# Includes between two parts of one folder that the cycle check passes over, each with its reason;
# none is needed today.
ALLOWED_PART_INCLUDES: set[tuple[str, str]] = set()
# A feature folder may keep its windows in a sub-folder of this name, which uses the service; the
# rest of the folder includes nothing of it, so that a service only emits and its views show.
VIEWS = "views"
FEATURE_TIER = "feature services"

SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".cc")

SYSTEM_HEADERS = re.compile(
    r"^(windows\.h|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|sys/.*|xcb/.*|X11/.*|pulse/.*|"
    r"dbus/.*|linux/.*|netinet/.*|arpa/.*|poll\.h|signal\.h)$")

# Qt's own doors to the operating system, as Qt 6.8 installs them:
# - the D-Bus module: <QtDBus/…>, <QDBusInterface> and the other QDBus… classes, <qdbus….h>;
# - the platform abstraction: <qpa/…>, <QtGui/qpa/…> and their versioned forms;
# - private headers, where QX11Info lives on as qtx11extras_p.h: <private/…>, <QtGui/private/…>,
#   any q…_p.h;
# - the QNativeInterface headers: qnativeinterface.h, qcoreapplication_platform.h,
#   qguiapplication_platform.h, qoffscreensurface_platform.h, qopenglcontext_platform.h,
#   qscreen_platform.h, qsgtexture_platform.h (any q…_platform.h);
# - the raw messages of the system: <QAbstractNativeEventFilter>, qabstractnativeeventfilter.h;
# - what Qt 5 had for the same: <QX11Info>, <QtX11Extras/…>, <QtPlatformHeaders/…>.
QT_SYSTEM_HEADERS = re.compile(
    r"^(?:Qt\w+/(?:\d+\.\d+\.\d+/Qt\w+/)?)?("
    r"QDBus\w*|qdbus\w*\.h|"
    r"qpa/.*|private/.*|q\w*_p\.h|"
    r"qnativeinterface\.h|q\w+_platform\.h|"
    r"QAbstractNativeEventFilter|qabstractnativeeventfilter\.h|"
    r"QX11Info|qx11info\w*\.h)$"
    r"|^(?:QtDBus|QtX11Extras|QtPlatformHeaders)(?:/.*)?$")
# The same doors reached without an include of their own (QGuiApplication brings QNativeInterface).
QT_SYSTEM_NAMES = re.compile(r"\b(QNativeInterface|QX11Info|QDBus\w+)\b")
QT_DBUS_MODULE = re.compile(r"\bQt6?::DBus\b|\bCOMPONENTS\b[^)]*\bDBus\b")

OS_IFDEF = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__APPLE__|"
                      r"Q_OS_[A-Z]+)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINE_COMMENT = re.compile(r"//.*$")

tier_of = {folder: index for index, (_, folders) in enumerate(TIERS) for folder in folders}
tier_name = {folder: TIERS[index][0] for folder, index in tier_of.items()}


def listed_files(root):
    """The files below src/ that git knows or would add; every file when root is no checkout."""
    try:
        out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard",
                              "src"], cwd=root, capture_output=True, text=True, check=True).stdout
        if (root / ".git").exists():
            return sorted(p for p in out.split("\n") if p)
    except (OSError, subprocess.CalledProcessError):
        pass
    found = []
    for folder, _, names in os.walk(root / "src"):
        found += [(Path(folder) / name).relative_to(root).as_posix() for name in names]
    return sorted(found)


def included_path(path, name):
    """The path below src/ that a quoted include names, as a list of its parts; None for one
    beside the including file or outside src/."""
    if name.startswith("."):
        resolved = os.path.normpath(os.path.join(os.path.dirname(path), name)).split(os.sep)
        return resolved[1:] if len(resolved) > 2 and resolved[0] == "src" else None
    return name.split("/") if "/" in name else None


def parts_of_folder(source, target):
    """The folder and its two parts that an include from the file source to the file target (both
    below src/, as lists of their parts) joins: the deepest folder that holds both files, and in
    it each file's sub-folder ("float/ball") or, for the folder's own files, the folder itself
    ("float"); None for two files of one folder."""
    depth = 1
    while depth < min(len(source), len(target)) - 1 and source[depth] == target[depth]:
        depth += 1
    if depth == len(source) - 1 and depth == len(target) - 1:
        return None

    def part(parts):
        return "/".join(parts[:min(depth + 1, len(parts) - 1)])

    return "/".join(source[:depth]), part(source), part(target)


def views_included_outside_views(path, folder, name):
    """True when path, a file of a feature folder outside any views/, includes a file of one."""
    def in_views(parts):
        return len(parts) > 3 and parts[0] == "src" and \
            tier_name.get(parts[1]) == FEATURE_TIER and VIEWS in parts[2:-1]

    if tier_name.get(folder) != FEATURE_TIER or in_views(path.split("/")):
        return False
    if name.startswith("."):
        included = os.path.normpath(os.path.join(os.path.dirname(path), name)).split(os.sep)
    else:
        included = ["src"] + name.split("/")
    return in_views(included)


class Check:
    def __init__(self):
        self.problems = []
        # (from, to) → the first include that made the edge, for naming a cycle's links: between
        # folders, and, for each folder at any depth, between its parts.
        self.edges = {}
        self.part_edges = defaultdict(dict)
        # The Qt system names already reported for the file being read.
        self.named = set()

    def file(self, path, text):
        folder = path.split("/")[1]
        if path.endswith("CMakeLists.txt"):
            if folder != SYSTEM_FOLDER and QT_DBUS_MODULE.search(text):
                self.problems.append(f"{path}: links Qt's D-Bus module outside platform/")
            return
        self.named = set()
        for number, line in enumerate(text.splitlines(), 1):
            self.line(f"{path}:{number}", path, folder, line)

    def line(self, where, path, folder, line):
        if folder != SYSTEM_FOLDER and OS_IFDEF.match(line):
            self.problems.append(f"{where}: operating-system #if outside platform/")
        match = INCLUDE.match(line)
        if not match:
            code = LINE_COMMENT.sub("", line)
            for name in QT_SYSTEM_NAMES.findall(code):
                if folder != SYSTEM_FOLDER and name not in self.named:
                    self.named.add(name)
                    self.problems.append(f"{where}: {name} outside platform/")
            return
        bracket, name = match.groups()
        if folder != SYSTEM_FOLDER and QT_SYSTEM_HEADERS.match(name):
            self.problems.append(f"{where}: Qt's system header <{name}> outside platform/")
        if bracket == "<":
            if SYSTEM_HEADERS.match(name) and folder != SYSTEM_FOLDER \
                    and folder not in STANDALONE:
                self.problems.append(f"{where}: system header <{name}> outside platform/")
            # A header of src/ between angle brackets is still one of ours, and still directed.
            if name.split("/")[0] not in tier_of.keys() | STANDALONE:
                return
        if views_included_outside_views(path, folder, name):
            self.problems.append(f"{where}: {folder} includes {name} of views/ outside its "
                                 f"views/; a service emits and its views show")
        target_path = included_path(path, name)
        if target_path is None:
            return
        target = target_path[0]
        if target == folder:
            self.part(where, path, target_path, name)
            return
        if target not in tier_of and target not in STANDALONE:
            return
        self.edges.setdefault((folder, target), f"{where}: {folder} includes {name}")
        if folder in STANDALONE:
            if target not in (SYSTEM_FOLDER, "sdk") and target not in STANDALONE:
                self.problems.append(f"{where}: {folder} stands alone but includes {name}")
        elif target in STANDALONE or folder not in tier_of:
            return
        elif tier_of[target] > tier_of[folder]:
            self.problems.append(f"{where}: {folder} ({tier_name[folder]}) includes {name} of "
                                 f"the higher tier {tier_name[target]}")

    def part(self, where, path, target_path, name):
        """Notes an include between two parts of one folder, the deepest that holds both files."""
        joined = parts_of_folder(path.split("/")[1:], target_path)
        if joined is None or joined[1:] in ALLOWED_PART_INCLUDES:
            return
        folder, source, target = joined
        self.part_edges[folder].setdefault((source, target), f"{where}: {source} includes {name}")

    def unknown_folders(self, folders):
        for folder in sorted(folders - tier_of.keys() - STANDALONE):
            self.problems.append(f"src/{folder}/: a folder without a tier; give it one in "
                                 f"{Path(__file__).name}")

    def cycles(self):
        """Cycles between folders of one tier, then between the parts of each folder."""
        same_tier = {(a, b): include for (a, b), include in self.edges.items()
                     if a in tier_of and b in tier_of and tier_of[a] == tier_of[b]}
        self.problems += named_cycles(same_tier)
        for folder in sorted(self.part_edges):
            self.problems += named_cycles(self.part_edges[folder])


def named_cycles(edges):
    """Each group of nodes that reach each other, named by one cycle in it with the include behind
    each step; edges maps (from, to) to the include that made it."""
    peers = defaultdict(set)
    for a, b in edges:
        peers[a].add(b)
    reported = set()
    messages = []
    for start in sorted(peers):
        if start in reported:
            continue
        cycle = shortest_cycle(peers, start)
        if not cycle:
            continue
        reported |= reachable(peers, start) & reaching(peers, start)
        links = [edges[(a, b)] for a, b in zip(cycle, cycle[1:])]
        messages.append(f"include cycle: {' → '.join(cycle)}\n    " + "\n    ".join(links))
    return messages


def shortest_cycle(peers, start):
    """The shortest chain start → … → start, neighbours taken in name order; [] when none."""
    previous = {start: None}
    frontier = [start]
    while frontier:
        following = []
        for node in frontier:
            for nxt in sorted(peers.get(node, ())):
                if nxt == start:
                    chain = [node]
                    while previous[chain[-1]] is not None:
                        chain.append(previous[chain[-1]])
                    return chain[::-1] + [start]
                if nxt not in previous:
                    previous[nxt] = node
                    following.append(nxt)
        frontier = following
    return []


def reachable(peers, start):
    seen, stack = {start}, [start]
    while stack:
        for nxt in peers.get(stack.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                stack.append(nxt)
    return seen


def reaching(peers, start):
    backwards = defaultdict(set)
    for a, targets in peers.items():
        for b in targets:
            backwards[b].add(a)
    return reachable(backwards, start)


def check(root):
    """The problems of the tree at root, one message each."""
    checker = Check()
    folders = set()
    for path in listed_files(root):
        parts = path.split("/")
        if len(parts) < 3:
            continue
        folders.add(parts[1])
        if path.endswith(SOURCE_SUFFIXES) or parts[-1] == "CMakeLists.txt":
            text = (root / path).read_text(encoding="utf-8", errors="replace")
            checker.file(path, text)
    checker.unknown_folders(folders)
    checker.cycles()
    return checker.problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parents[2],
                        help="the checkout whose src/ is checked")
    problems = check(parser.parse_args(argv).root)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
