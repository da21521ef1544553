"""Checks that includes point down the layers of src/ and that no folder includes another that
includes it back, and that only the platform layer sees the operating system."""

import re
import subprocess
import sys
from collections import defaultdict

# Lowest first. A folder may include those before it; folders on one line are peers that may
# include each other's services only in one direction, which the cycle check enforces.
LAYERS = [
    ["platform"],
    ["sdk"],
    ["kvstore", "proto"],
    ["core"],
    ["net"],
    ["download", "audio"],
    ["ui"],
    ["account", "chat", "mainwindow", "roomscene", "onboarding", "settings", "commerce",
     "mailbox", "pet", "float", "game", "vision", "voicechanger", "updater", "login"],
    ["app"],
]
# Deliverables that stand alone: they see only the platform, the layers over the outside kits in
# sdk/ and what they hold themselves.
STANDALONE = {"capture_dsp", "sightkit", "pbz_stat_relay", "launcher", "pharox_ffi"}

SYSTEM_HEADERS = re.compile(
    r"^(windows\.h|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|sys/.*|xcb/.*|X11/.*|pulse/.*|"
    r"dbus/.*|linux/.*|netinet/.*|arpa/.*|poll\.h|signal\.h)$")
OS_IFDEF = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|_WIN64|__linux__|__APPLE__|"
                      r"Q_OS_[A-Z]+)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

rank = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard",
                          "src"], capture_output=True, text=True, check=True).stdout
    return [p for p in out.split() if p.endswith((".h", ".cpp", ".c", ".cc"))]


def main():
    problems = []
    edges = defaultdict(set)
    for path in tracked_sources():
        folder = path.split("/")[1]
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                where = f"{path}:{number}"
                if folder != "platform" and OS_IFDEF.match(line):
                    problems.append(f"{where}: operating-system #if outside platform/")
                match = INCLUDE.match(line)
                if not match:
                    continue
                bracket, name = match.groups()
                if bracket == "<" and SYSTEM_HEADERS.match(name) and folder != "platform" \
                        and folder not in STANDALONE:
                    problems.append(f"{where}: system header <{name}> outside platform/")
                target = name.split("/")[0]
                if bracket != '"' or "/" not in name or target == folder:
                    continue
                if target not in rank and target not in STANDALONE:
                    continue
                edges[folder].add(target)
                if folder in STANDALONE:
                    if target not in ("platform", "sdk") and target not in STANDALONE:
                        problems.append(f"{where}: {folder} stands alone but includes {name}")
                elif target in STANDALONE:
                    continue
                elif folder in rank and rank[target] > rank[folder]:
                    problems.append(f"{where}: {folder} includes the higher layer {target}")
    for a, targets in edges.items():
        for b in targets:
            if a in edges.get(b, ()) and a < b:
                problems.append(f"{a} and {b} include each other")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
