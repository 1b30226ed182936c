#!/usr/bin/env python3
"""Start-up time: from starting Morvane to its main window on a private X server, with a sketchbook
of 1,000 sketches, beside a bare Qt Widgets window (bench_bare_window, the floor any program on the
same toolkit pays), the same window showing one line of text (bench_bare_window --label, the floor
of any window with text: the font configuration read and a font opened, which the bare window never
does), one empty form made through Morvane's own layer (bench_empty_form, built beside the bare
window: the floor of any program on that layer, its application object's start and one form's
picture) and Debian's own arduino program, started the same way and interleaved in the same run. All
run only inside a private network namespace (unshare -n), so nothing leaves the machine; the other
program's update check is off in the preferences of a temporary home.

    bench/startup_bench.py [build/bin/Morvane] [runs] [build/bench/bench_bare_window] [--no-arduino]
                           [--compare OTHER_MORVANE]

With --compare, another build of Morvane (the one before a change, say) starts in the same rounds,
from a program folder of its own with the same data and sketchbook, as "other": its figures and
Morvane / other are printed beside the rest, so that a change is measured against what it changed
with the machine's load falling on both alike.

Two figures per start, both as the server reports them (bench_window_watch, built beside the bare
window, prints each top-level window's map, with its title, and the first drawing into it as they
happen):
- "drawn": until the program first draws into its window, the first picture its user sees (the
  headline). A window is mapped before its program has drawn anything: until then it shows
  nothing of the program, and the time between the two is the program's work at its first show.
  A window with a background of its own (the other program's) is drawn by the server as it maps
  it, so its first drawing is its map; the toolkit's windows have none and show only what their
  program draws.
- "mapped": until the server maps the window.
Nothing is found by polling the server: the program's window is the first one mapped after its
start whose title is the program's, as the watch reports it, and the bench wakes at each report
rather than on a timer. A poll every few milliseconds, each
one a new process on the two cores the programs are measured on, would round every figure up and
take more time from a program that keeps both cores busy than from one that does not (the polls
this bench used to make, one every 10 ms, added about 25 ms to a start of Morvane and 13 ms to one
of the bare window). Prints every run, then the minimum and median of each program and the ratios
of the medians (the headline: Morvane / the bare window, to the first picture; beside it Morvane /
the window with text and the layer's empty form, and all to the map). Needs root (for unshare -n)
and Xvfb (scripts/setup installs them).
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ARDUINO = "/usr/bin/arduino"
ARDUINO_FOLDER = "/usr/share/arduino"
SKETCHES = 1000
TIMEOUT = 120.0


def start_xvfb(folder):
    """A private X server on a free display number; returns (process, display)."""
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_fd)
    return server, ":" + number.decode().strip()


def make_sketchbook(folder):
    for i in range(SKETCHES):
        sketch = os.path.join(folder, "Sketch%04d" % i)
        os.makedirs(sketch)
        with open(os.path.join(sketch, "Sketch%04d.ino" % i), "w") as f:
            f.write("void setup() {\n}\n\nvoid loop() {\n}\n")
        if i % 10 == 0:
            with open(os.path.join(sketch, "helper.h"), "w") as f:
                f.write("#pragma once\n")


# The other program's main window: its title ends with the program's name and version, after a bar.
ARDUINO_TITLE = r".*\| Arduino .*"


class WindowWatch:
    """The times at which the server mapped each top-level window, and at which its program first
    drew into it, as bench_window_watch reports them, and each window's title."""

    def __init__(self, display, watcher):
        self.events = []
        self.titles = {}
        # Notified at each report, so that a wait for one wakes when it comes, not on a poll.
        self.reported = threading.Condition()
        self.process = subprocess.Popen([watcher], env=dict(os.environ, DISPLAY=display),
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        # The watch is on once it says so: the first window comes after.
        if self.process.stdout.readline().strip() != "ready":
            raise RuntimeError("%s could not watch the display" % watcher)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            kind, window, at, *title = line.rstrip("\n").split(" ", 3)
            window = int(window, 16)
            with self.reported:
                if kind in ("map", "title"):
                    self.titles[window] = title[0] if title else ""
                if kind != "title":
                    self.events.append((kind, window, float(at)))
                self.reported.notify_all()

    def _time_of(self, kind, window, after):
        return next((t for k, w, t in self.events if k == kind and w == window and t >= after), None)

    def _mapped(self, title, after):
        return next(((w, t) for k, w, t in self.events
                     if k == "map" and t >= after and re.fullmatch(title, self.titles.get(w, ""))), None)

    def time_of(self, kind, window, after, seconds):
        """When the window was first drawn into (or mapped) after the given time; None when that
        is not reported within the given seconds."""
        with self.reported:
            return self.reported.wait_for(lambda: self._time_of(kind, window, after), seconds)

    def mapped(self, title, after, seconds):
        """The first window mapped after the given time whose title matches the pattern as a whole
        (its title now: one set after the map counts), and when it was mapped; None when there is
        none within the given seconds."""
        with self.reported:
            return self.reported.wait_for(lambda: self._mapped(title, after), seconds)

    def stop(self):
        self.process.kill()
        self.process.wait()


def timed_run(command, env, title, watch):
    """Seconds from the start of the command to its main window (the first one mapped with a title
    that matches the pattern) being mapped and to its first drawing into it, as the server reported
    them."""
    begin = time.monotonic()
    errors = tempfile.TemporaryFile()
    child = subprocess.Popen(["unshare", "-n"] + command, env=env, start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=errors)
    try:
        # Woken by each report of the watch; a look at the child and the clock every tenth of a
        # second.
        while (found := watch.mapped(title, begin, 0.1)) is None:
            if child.poll() is not None:
                errors.seek(0)
                raise RuntimeError("%s ended (exit %d) before its window was mapped: %s"
                                   % (command[0], child.returncode, errors.read()[-2000:].decode(errors="replace")))
            if time.monotonic() - begin > TIMEOUT:
                raise RuntimeError("%s showed no window in %d s" % (command[0], TIMEOUT))
        window, mapped_at = found
        # The first drawing may still be on its way.
        drawn_at = watch.time_of("drawn", window, begin, TIMEOUT)
        if drawn_at is None:
            raise RuntimeError("%s: the server reported no drawing into its window" % command[0])
        return mapped_at - begin, drawn_at - begin
    finally:
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(child.pid, sig)
            except ProcessLookupError:
                break
            try:
                child.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                pass


def make_program_folder(folder, morvane, sketchbook):
    """Morvane in a program folder of its own with the data files it ships with (without its
    templates it stops at a message box), its options pointing at the sketchbook; the program's
    path."""
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"), folder)
    shutil.copy2(morvane, os.path.join(folder, "Morvane"))
    with open(os.path.join(folder, "Morvane.opt"), "w") as f:
        f.write("[%s]\nedPathToArduino_Text=%s\nedPathToProjects_Text=%s\n"
                % (folder, ARDUINO_FOLDER, sketchbook))
    return os.path.join(folder, "Morvane")


def main():
    argv = sys.argv[1:]
    compare = None
    if "--compare" in argv:
        at = argv.index("--compare")
        if at + 1 >= len(argv):
            sys.exit("--compare needs the other Morvane's path")
        compare = os.path.abspath(argv[at + 1])
        del argv[at:at + 2]
    args = [a for a in argv if a != "--no-arduino"]
    with_arduino = len(args) == len(argv)
    morvane = os.path.abspath(args[0] if len(args) > 0 else "build/bin/Morvane")
    runs = int(args[1]) if len(args) > 1 else 5
    bare = os.path.abspath(args[2] if len(args) > 2 else
                           os.path.join(os.path.dirname(morvane), "..", "bench", "bench_bare_window"))
    if subprocess.run(["unshare", "-n", "true"]).returncode != 0:
        sys.exit("unshare -n does not work here: the programs are not started")
    with tempfile.TemporaryDirectory(prefix="startup-bench-") as temp:
        sketchbook = os.path.join(temp, "sketchbook")
        make_sketchbook(sketchbook)

        program = make_program_folder(os.path.join(temp, "morvane"), morvane, sketchbook)
        other_program = compare and make_program_folder(os.path.join(temp, "other"), compare, sketchbook)

        # The other program's home: update check off, the same sketchbook.
        home = os.path.join(temp, "home")
        os.makedirs(os.path.join(home, ".arduino15"))
        with open(os.path.join(home, ".arduino15", "preferences.txt"), "w") as f:
            f.write("update.check=false\nsketchbook.path=%s\n" % sketchbook)
        os.makedirs(os.path.join(home, "Arduino"))

        # What was just written (the sketchbook, the program folder: some 80 MB) goes to the disk
        # now rather than in the middle of the runs, where the system's writing it back would
        # take the cores the programs are measured on at random.
        os.sync()

        server, display = start_xvfb(temp)
        watch = WindowWatch(display, os.path.join(os.path.dirname(bare), "bench_window_watch"))
        try:
            env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       TMPDIR=temp)
            env.pop("QT_QPA_PLATFORM", None)
            programs = [
                ("Morvane", [program], re.escape("Morvane - Arduino front-end")),
                ("bare", [bare], re.escape("Bare window")),
                ("text", [bare, "--label"], re.escape("Bare window with text")),
                ("layer", [os.path.join(os.path.dirname(bare), "bench_empty_form")], re.escape("Empty form")),
            ]
            if other_program:
                programs.append(("other", [other_program], re.escape("Morvane - Arduino front-end")))
            if with_arduino:
                programs.append(("arduino", [ARDUINO], ARDUINO_TITLE))
            times = {name: ([], []) for name, _, _ in programs}
            # Alternate the programs so that a busy moment of the machine falls on all alike, and
            # turn their order each round: a program started right after another one ended
            # starts slower (by some milliseconds here), and in a fixed order that was always the
            # same program.
            for run in range(runs):
                turn = run % len(programs)
                for name, command, title in programs[turn:] + programs[:turn]:
                    mapped_after, drawn_after = timed_run(command, env, title, watch)
                    times[name][0].append(mapped_after)
                    times[name][1].append(drawn_after)
                    print("run %d %-8s mapped %7.3f s  drawn %7.3f s" % (run + 1, name, mapped_after, drawn_after),
                          flush=True)
        finally:
            watch.stop()
            server.terminate()
            server.wait()

    print()
    for figure, label in ((1, "drawn"), (0, "mapped")):
        for name in times:
            values = times[name][figure]
            print("%-8s %-6s min %7.3f s  median %7.3f s" % (name, label, min(values), statistics.median(values)))
    print()
    for figure, label in ((1, "first drawn"), (0, "mapped")):
        ours = times["Morvane"][figure]
        for other in [name for name in times if name != "Morvane"]:
            theirs = times[other][figure]
            print("ratio Morvane / %-7s %-11s (medians) %.3f; (minimums) %.3f"
                  % (other, label, statistics.median(ours) / statistics.median(theirs), min(ours) / min(theirs)))
        if "other" in times:
            ours, theirs = times["other"][figure], times["bare"][figure]
            print("ratio other   / %-7s %-11s (medians) %.3f; (minimums) %.3f"
                  % ("bare", label, statistics.median(ours) / statistics.median(theirs), min(ours) / min(theirs)))


if __name__ == "__main__":
    main()
