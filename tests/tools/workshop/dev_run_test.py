"""`./dev run` on a checkout of its own, with a stand-in build tool, server and program: a second
run while the first lasts hands over to the program on show and touches nothing of the first."""

import os
import shutil
import signal
import stat
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

DEV = Path(__file__).resolve().parents[3] / "dev"
WAIT_S = 20

# Each stand-in notes what it did in $NOTES, one line each.
CMAKE = """#!/bin/sh
echo "cmake $*" >>"$NOTES"
if [ "$1" = --build ]; then
    while [ -e "$NOTES.building" ]; do sleep 0.05; done
fi
"""
SERVER = """#!/bin/sh
while [ $# -gt 0 ]; do
    [ "$1" = --services ] && services="$2"
    shift
done
echo "server $$" >>"$NOTES"
echo '{"gateway": "https://localhost:1"}'
echo '{"gateway": "https://localhost:1"}' >"$services"
exec sleep 600
"""
# As the program does: the first one stays until it is told to end, a second one hands over.
PROGRAM = """#!/bin/sh
if mkdir "$NOTES.running" 2>/dev/null; then
    echo "program $$" >>"$NOTES"
    while [ ! -e "$NOTES.quit" ]; do sleep 0.05; done
    rmdir "$NOTES.running"
else
    echo "handed over" >>"$NOTES"
fi
"""


def install(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A child that ended but was not reaped yet counts as gone.
    status = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    return status != "Z"


def wait_for(condition):
    deadline = time.monotonic() + WAIT_S
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited in vain")
        time.sleep(0.05)


class DevRun(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.checkout = self.root / "checkout"
        self.checkout.mkdir()
        shutil.copy(DEV, self.checkout / "dev")
        install(self.root / "tools" / "cmake", CMAKE)
        install(self.checkout / "build" / "devserver" / "run", SERVER)
        install(self.checkout / "build" / "bin" / "Lumiaro", PROGRAM)
        self.notes = self.root / "notes"
        self.notes.touch()
        self.env = {**os.environ, "LUMIARO_IN_TOOLCHAIN": "1", "DISPLAY": ":99",
                    "NOTES": str(self.notes),
                    "PATH": f"{self.root / 'tools'}{os.pathsep}{os.environ['PATH']}"}

    def lines(self, word):
        return [line for line in self.notes.read_text().splitlines() if line.startswith(word)]

    def dev_run(self, **options):
        return subprocess.Popen([str(self.checkout / "dev"), "run"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                **options)

    def test_a_second_run_hands_over_and_leaves_the_first_runs_server_and_files_alone(self):
        first = self.dev_run(start_new_session=True)
        self.addCleanup(lambda: first.poll() is None and os.killpg(first.pid, signal.SIGKILL))
        wait_for(lambda: self.lines("program"))
        run = self.checkout / "build" / "run"
        services = run / "config" / "lumiaro" / "services.json"
        log = run / "server.log"
        before = {path: (path.stat().st_ino, path.stat().st_mtime_ns, path.read_bytes())
                  for path in (services, log)}
        builds = len(self.lines("cmake --build"))

        second = self.dev_run()
        _, said = second.communicate(timeout=WAIT_S)
        self.assertEqual(second.returncode, 0, said)
        self.assertEqual(self.lines("handed over"), ["handed over"])
        self.assertEqual(len(self.lines("server")), 1, "no second server")
        self.assertEqual(len(self.lines("cmake --build")), builds, "nothing is built")
        for path, seen in before.items():
            self.assertEqual((path.stat().st_ino, path.stat().st_mtime_ns, path.read_bytes()),
                             seen, path.name)
        server = int(self.lines("server")[0].split()[1])
        self.assertTrue(alive(server), "the first run's server still serves")
        self.assertIn("already running", said)

        # The first run, once its program ends, ends its server.
        (self.root / "notes.quit").touch()
        first.communicate(timeout=WAIT_S)
        self.assertEqual(first.returncode, 0)
        wait_for(lambda: not alive(server))

    def test_a_second_run_while_the_first_still_builds_starts_nothing(self):
        building = self.root / "notes.building"
        building.touch()
        first = self.dev_run(start_new_session=True)
        self.addCleanup(lambda: first.poll() is None and os.killpg(first.pid, signal.SIGKILL))
        wait_for(lambda: self.lines("cmake --build"))

        second = self.dev_run()
        _, said = second.communicate(timeout=WAIT_S)
        self.assertNotEqual(second.returncode, 0)
        self.assertIn("still building", said)
        self.assertEqual(self.lines("program"), [])
        self.assertEqual(self.lines("handed over"), [])

        # The first run goes on to start its server and program.
        (self.root / "notes.quit").touch()
        building.unlink()
        first.communicate(timeout=WAIT_S)
        self.assertEqual(first.returncode, 0)
        self.assertEqual(len(self.lines("server")), 1)
        self.assertEqual(len(self.lines("program")), 1)
        self.assertFalse((self.checkout / "build" / "run" / "run.started").exists())

    def test_the_next_run_after_the_first_ended_starts_a_server_of_its_own(self):
        (self.root / "notes.quit").touch()
        for _ in range(2):
            done = self.dev_run()
            _, said = done.communicate(timeout=WAIT_S)
            self.assertEqual(done.returncode, 0, said)
        self.assertEqual(len(self.lines("server")), 2)
        self.assertEqual(self.lines("handed over"), [])


if __name__ == "__main__":
    unittest.main()
