#!/usr/bin/env python3
"""Start-up time: from starting Morvane to its main window being mapped on a private X server,
with a sketchbook of 1,000 sketches, beside a bare Qt Widgets window (bench_bare_window, the floor
any program on the same toolkit pays), the same window showing one line of text (bench_bare_window
--label, the floor of any window with text: the font configuration read and a font opened, which
the bare window never does) and Debian's own arduino program, started the same way and
interleaved in the same run. All run only inside a private network namespace (unshare -n), so
nothing leaves the machine; the other program's update check is off in the preferences of a
temporary home.

    bench/startup_bench.py [build/bin/Morvane] [runs] [build/bench/bench_bare_window] [--no-arduino]

Each figure ends at the server's report that the window was mapped (the root window's map events,
read as they come from `xev`), not at the poll that finds the window shown: a poll every few
milliseconds, each one a new process, would round every run up by as much and make the ratio look
closer to 1 than it is. Prints every run, then the minimum and median of each program and the
ratios of the medians (the headline: Morvane / the bare window; beside it Morvane / the window
with text). Needs root (for unshare -n), Xvfb,
xwininfo and xev (scripts/setup installs them).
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


def viewable(display, args):
    """The window's id when it is shown, else None."""
    out = subprocess.run(["xwininfo", "-display", display] + args, capture_output=True, text=True).stdout
    m = re.search(r"Window id: (0x[0-9a-f]+)", out)
    return int(m.group(1), 16) if m and "Map State: IsViewable" in out else None


def arduino_window_mapped(display):
    # The main window's title ends with the program's name and version, after a bar.
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-children"],
                          capture_output=True, text=True).stdout
    for line in tree.splitlines():
        m = re.match(r'\s*(0x[0-9a-f]+) "[^"]*\| Arduino [^"]*"', line)
        if m and viewable(display, ["-id", m.group(1)]):
            return int(m.group(1), 16)
    return None


class MapWatch:
    """The times at which the server mapped each top-level window, as its map events arrive."""

    def __init__(self, display):
        self.times = []
        self.lock = threading.Lock()
        self.xev = subprocess.Popen(["xev", "-display", display, "-root", "-event", "substructure"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        seen = None
        for line in self.xev.stdout:
            if line.startswith("MapNotify event"):
                seen = time.monotonic()
            elif seen is not None and "override" in line:
                m = re.search(r"window (0x[0-9a-f]+), override", line)
                if m:
                    with self.lock:
                        self.times.append((seen, int(m.group(1), 16)))
                seen = None

    def mapped_at(self, window, after):
        """When the server mapped the window after the given time, None when not (yet) reported."""
        with self.lock:
            return next((t for t, w in self.times if w == window and t >= after), None)

    def stop(self):
        self.xev.kill()
        self.xev.wait()


def timed_run(command, env, mapped, display, watch):
    """Seconds from the start of the command to its main window being mapped: the poll finds the
    window shown, and the figure is the time the server reported that window's map."""
    begin = time.monotonic()
    errors = tempfile.TemporaryFile()
    child = subprocess.Popen(["unshare", "-n"] + command, env=env, start_new_session=True,
                             stdout=subprocess.DEVNULL, stderr=errors)
    try:
        while True:
            window = mapped(display)
            if window is not None:
                break
            if child.poll() is not None:
                errors.seek(0)
                raise RuntimeError("%s ended (exit %d) before its window was mapped: %s"
                                   % (command[0], child.returncode, errors.read()[-2000:].decode(errors="replace")))
            if time.monotonic() - begin > TIMEOUT:
                raise RuntimeError("%s showed no window in %d s" % (command[0], TIMEOUT))
            time.sleep(0.01)
        # The map event may still be on its way through the pipe.
        deadline = time.monotonic() + 1.0
        while (at := watch.mapped_at(window, begin)) is None:
            if time.monotonic() > deadline:
                raise RuntimeError("%s: the server reported no map of its window" % command[0])
            time.sleep(0.001)
        return at - begin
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


def main():
    args = [a for a in sys.argv[1:] if a != "--no-arduino"]
    with_arduino = len(args) == len(sys.argv) - 1
    morvane = os.path.abspath(args[0] if len(args) > 0 else "build/bin/Morvane")
    runs = int(args[1]) if len(args) > 1 else 5
    bare = os.path.abspath(args[2] if len(args) > 2 else
                           os.path.join(os.path.dirname(morvane), "..", "bench", "bench_bare_window"))
    if subprocess.run(["unshare", "-n", "true"]).returncode != 0:
        sys.exit("unshare -n does not work here: the programs are not started")
    with tempfile.TemporaryDirectory(prefix="startup-bench-") as temp:
        sketchbook = os.path.join(temp, "sketchbook")
        make_sketchbook(sketchbook)

        # Morvane in a program folder of its own with the data files it ships with (without its
        # templates it stops at a message box), its options pointing at the sketchbook.
        program = os.path.join(temp, "morvane")
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"), program)
        shutil.copy2(morvane, os.path.join(program, "Morvane"))
        with open(os.path.join(program, "Morvane.opt"), "w") as f:
            f.write("[%s]\nedPathToArduino_Text=%s\nedPathToProjects_Text=%s\n"
                    % (program, ARDUINO_FOLDER, sketchbook))

        # The other program's home: update check off, the same sketchbook.
        home = os.path.join(temp, "home")
        os.makedirs(os.path.join(home, ".arduino15"))
        with open(os.path.join(home, ".arduino15", "preferences.txt"), "w") as f:
            f.write("update.check=false\nsketchbook.path=%s\n" % sketchbook)
        os.makedirs(os.path.join(home, "Arduino"))

        server, display = start_xvfb(temp)
        watch = MapWatch(display)
        try:
            env = dict(os.environ, DISPLAY=display, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       TMPDIR=temp)
            env.pop("QT_QPA_PLATFORM", None)
            programs = [
                ("Morvane", [os.path.join(program, "Morvane")],
                 lambda d: viewable(d, ["-name", "Morvane - Arduino front-end"])),
                ("bare", [bare], lambda d: viewable(d, ["-name", "Bare window"])),
                ("text", [bare, "--label"], lambda d: viewable(d, ["-name", "Bare window with text"])),
            ]
            if with_arduino:
                programs.append(("arduino", [ARDUINO], arduino_window_mapped))
            times = {name: [] for name, _, _ in programs}
            # Alternate the two so that a busy moment of the machine falls on both alike.
            for run in range(runs):
                for name, command, mapped in programs:
                    seconds = timed_run(command, env, mapped, display, watch)
                    times[name].append(seconds)
                    print("run %d %-8s %7.3f s" % (run + 1, name, seconds), flush=True)
        finally:
            watch.stop()
            server.terminate()
            server.wait()

    print()
    for name in times:
        print("%-8s min %7.3f s  median %7.3f s" % (name, min(times[name]), statistics.median(times[name])))
    for other in [name for name in times if name != "Morvane"]:
        ratio = statistics.median(times["Morvane"]) / statistics.median(times[other])
        print("ratio Morvane / %s (medians) %.3f; (minimums) %.3f"
              % (other, ratio, min(times["Morvane"]) / min(times[other])))


if __name__ == "__main__":
    main()
