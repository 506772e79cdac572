#!/usr/bin/python3
"""The whole program as the user runs it: build/vantorel, a plain QMovie
gadget and gifview -a playing the same file, each on its own Xvfb with
openbox, alternating over the rounds. For each, the CPU time of the player's
process and of the X server over the same wall time, from
/proc/PID/task/*/schedstat; the floor (one 104 x 71 picture presented per
frame, nothing else); and the program's wake-ups while it has nothing to show.

  taskset -c 12,13 /usr/bin/python3 bench/desktop/desktop_bench.py [--build build]
      [--gifs DIR] [--rounds 3] [--seconds 5] [--perf ROW]

DIR holds pan-640x480x100.gif (bench/make-inputs DIR makes it; without it
that row is left out). --perf ROW records the program alone
on that row with perf (cpu-clock, call graphs) and prints where its time went.
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from desktop import SCREEN, Desktop, wait_until  # noqa: E402
from test_gif_window import menu_rows  # noqa: E402

CORPUS = os.path.join(ROOT, "tests", "data", "corpus", "wuffs")
TEAL = (0, 128, 128)
ANIMATE, STOP, OPEN = 0, 1, 3  # rows of the program's menu
PLAYERS = ("ours", "QMovie", "gifview")


def task_stats(pid):
    """(ns on the CPU, times run) summed over the threads of a process."""
    ns = runs = 0
    for path in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(path) as f:
                fields = f.read().split()
        except OSError:
            continue  # a thread that just ended
        ns += int(fields[0])
        runs += int(fields[2])
    return ns, runs


def frame_rate(path):
    """Frames a second the file asks for (delays below 10 ms run at 10 ms)."""
    out = subprocess.run(["gifsicle", "--info", path], capture_output=True, text=True,
                         check=True).stdout
    delays = []
    for line in out.splitlines():
        if line.strip().startswith("+ image"):
            delays.append(0.0)
        elif "delay" in line and delays:
            delays[-1] = float(line.split("delay")[1].strip().rstrip("s"))
    total = sum(max(d, 0.01) for d in delays)
    return len(delays) / total if total else 0.0


class Player:
    """One player on its own desktop; measures it and the X server."""

    def __init__(self, build, kind, path, wait_playing=True):
        self.build, self.kind, self.path = build, kind, path
        # A file whose frames all look alike on the gadget (or like the
        # desktop under it) cannot be seen shown or playing.
        self.wait_playing = wait_playing
        self.desktop = Desktop(window_manager=True).start()
        self.proc = None

    def x_server(self):
        return self.desktop.processes[0].pid

    def start(self):
        d = self.desktop
        if self.kind == "ours":
            os.environ["VANTOREL_BIN"] = os.path.join(self.build, "vantorel")
            self.proc = d.start_program()
            d.wait_window("Form2")
            if self.path:
                open_in_program(d, self.path, self.wait_playing)
                choose(d, ANIMATE)
                first = picture(d)
                if self.wait_playing:
                    wait_until(lambda: picture(d) != first, "the animation playing")
        elif self.kind == "QMovie":
            self.proc = self._spawn([os.path.join(self.build, "bench", "desktop", "qmovie_gadget"),
                                     self.path])
            d.wait_window("qmovie_gadget")
        elif self.kind == "gifview":
            self.proc = self._spawn(["gifview", "-a", "--geometry", f"+0+{SCREEN[1] - 101}",
                                     self.path])
            wait_until(lambda: d.x(["xdotool", "search", "--onlyvisible", "--class", "gifview"]),
                       "the gifview window")
        else:  # the floor: "floor-put" or "floor-shm"
            mode = self.kind.split("-")[1]
            self.proc = self._spawn([os.path.join(self.build, "bench", "desktop", "present_floor"),
                                     mode, "40"])
            d.wait_window("present_floor")
        return self

    def _spawn(self, args):
        proc = subprocess.Popen(args, env=self.desktop.env(), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.desktop.processes.append(proc)
        return proc

    def measure(self, seconds):
        time.sleep(1.0)  # settle
        pids = (self.proc.pid, self.x_server())
        before = [task_stats(p) for p in pids]
        t0 = time.monotonic()
        time.sleep(seconds)
        after = [task_stats(p) for p in pids]
        wall = time.monotonic() - t0
        (p0, pr0), (x0, xr0) = before
        (p1, pr1), (x1, xr1) = after
        return {"wall": wall, "prog": (p1 - p0) / 1e9 / wall, "x": (x1 - x0) / 1e9 / wall,
                "prog_runs": (pr1 - pr0) / wall, "x_runs": (xr1 - xr0) / wall}

    def stop(self):
        self.desktop.stop()


def picture(d):
    top = SCREEN[1] - 101
    rows = d.screenshot().region(0, top, 103, 44)
    return [p for row in rows for p in row]


def choose(d, row):
    left, top = d.position(d.wait_window("Form2"))
    d.click(left + 47, top + 56, button=3)
    menus = lambda: [p for p in d.popups() if p[3] > 60]
    menu = wait_until(menus, "the popup menu")[0]
    texts = [b for b in menu_rows(d.screenshot(), menu) if b[0] == "text"]
    first, last = texts[row][1], texts[row][2]
    d.click(menu[0] + menu[2] // 2, menu[1] + (first + last) // 2)
    wait_until(lambda: not menus(), "the menu closed")


def open_in_program(d, path, shown=True):
    choose(d, OPEN)
    wait_until(lambda: d.windows_named("OPEN A GIF FILE"), "the open dialog")
    d.type(path)
    d.key("Return")
    wait_until(lambda: not d.windows_named("OPEN A GIF FILE"), "the dialog closed")
    if shown:
        wait_until(lambda: any(p != TEAL for p in picture(d)), "the picture shown")
    d.pointer(SCREEN[0] // 2, 100)  # no hover, no tooltip


def run(build, kind, path, seconds):
    player = Player(build, kind, path)
    try:
        return player.start().measure(seconds)
    finally:
        player.stop()


def idle_wakeups(build, seconds):
    """Wake-ups a second of the program with nothing to animate."""
    results = {}
    for case in ("empty", "stopped"):
        player = Player(build, "ours", None)
        try:
            player.start()
            d = player.desktop
            if case == "stopped":
                open_in_program(d, os.path.join(CORPUS, "muybridge.gif"))
                choose(d, ANIMATE)
                choose(d, STOP)
            d.pointer(SCREEN[0] // 2, 100)
            results[case] = player.measure(seconds)
        finally:
            player.stop()
    return results


# Where a frame's time goes: (label, symbol whose samples with its callees count).
SPLIT = (("tick (compose, paint into the surface)", "TGIFImage::TimerTick"),
         ("copy to the native window", "qtbackend::TQtWindow::CopySurface"),
         ("put to the X server, buttons laid over", "qtbackend::TQtWindow::PresentDirect"),
         ("Qt's paint and flush", "QWidgetRepaintManager::paintAndFlush"),
         ("the button (Qt's style)", "QPushButton::paintEvent"),
         ("the event loop (wait, wake, dispatch)", "QEventDispatcherGlib::processEvents"))


def perf_profile(build, name, path, seconds):
    player = Player(build, "ours", path)
    try:
        player.start()
        time.sleep(1.0)
        data = os.path.join(player.desktop.tmp, "perf.data")
        before = task_stats(player.proc.pid)[0]
        subprocess.run(["perf", "record", "-q", "-e", "cpu-clock", "-F", "20000",
                        "--call-graph", "dwarf,32768", "-o", data, "-p", str(player.proc.pid),
                        "--", "sleep", str(seconds)], check=True)
        cpu = (task_stats(player.proc.pid)[0] - before) / 1e9
        report = subprocess.run(["perf", "report", "-i", data, "--children", "--stdio", "-g",
                                 "none", "--sort", "symbol", "--percent-limit", "0.5"],
                                capture_output=True, text=True).stdout
    finally:
        player.stop()
    frames = frame_rate(path) * seconds
    print(f"{name}: {cpu / frames * 1e6:.0f} us of the program's CPU per frame "
          f"({frames:.0f} frames); with callees:")
    for label, symbol in SPLIT:
        share = 0.0
        for line in report.splitlines():
            fields = line.split()
            if len(fields) > 3 and fields[0].endswith("%") and symbol in line:
                share = max(share, float(fields[0].rstrip("%")))
        print(f"  {label}: {share:.1f} %, {share / 100 * cpu / frames * 1e6:.0f} us")
    print("\n".join(line for line in report.splitlines()[:60] if line and line[0] != "#"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--gifs", default=os.environ.get("BENCH_GIF_DIR", ""))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=5)
    ap.add_argument("--perf", default="")
    ap.add_argument("--rows", default="")
    args = ap.parse_args()
    build = os.path.abspath(args.build)

    rows = [("gifplayer-muybridge", os.path.join(CORPUS, "gifplayer-muybridge.gif")),
            ("muybridge", os.path.join(CORPUS, "muybridge.gif"))]
    pan = os.path.join(args.gifs, "pan-640x480x100.gif") if args.gifs else ""
    if pan and os.path.exists(pan):
        rows.append(("pan-640x480x100", pan))
    else:
        print("(no pan-640x480x100.gif: pass --gifs DIR made by bench/make-inputs)")
    if args.rows:
        rows = [r for r in rows if r[0] in args.rows.split(",")]
    if args.perf:
        perf_profile(build, args.perf, dict(rows)[args.perf], args.seconds)
        return
    if not shutil.which("gifview"):
        print("(no gifview: apt-get install gifsicle)")

    results = {}
    for rnd in range(args.rounds):
        for i in range(len(PLAYERS)):
            kind = PLAYERS[(i + rnd) % len(PLAYERS)]  # alternate the order
            if kind == "gifview" and not shutil.which("gifview"):
                continue
            for name, path in rows:
                results.setdefault((name, kind), []).append(run(build, kind, path, args.seconds))
        for kind in ("floor-put", "floor-shm"):
            results.setdefault(("floor", kind), []).append(run(build, kind, None, args.seconds))

    def mean(samples, key):
        return sum(s[key] for s in samples) / len(samples)

    print(f"\nCPU in % of one core over the same wall time, mean of {args.rounds} rounds; "
          "per frame in microseconds (program + X server)\n")
    print("| row | player | program | X server | sum | ratio to QMovie | per frame "
          "| wake-ups a frame (program / X) |")
    print("|---|---|---|---|---|---|---|---|")
    for name, path in rows:
        rate = frame_rate(path)
        q = results.get((name, "QMovie"))
        qsum = mean(q, "prog") + mean(q, "x") if q else 0
        for kind in PLAYERS:
            s = results.get((name, kind))
            if not s:
                continue
            prog, xs = mean(s, "prog"), mean(s, "x")
            ratio = (prog + xs) / qsum if qsum else float("nan")
            print(f"| {name} ({rate:.0f} fps) | {kind} | {prog * 100:.2f} | {xs * 100:.2f} | "
                  f"{(prog + xs) * 100:.2f} | {ratio:.2f} | {(prog + xs) / rate * 1e6:.0f} | "
                  f"{mean(s, 'prog_runs') / rate:.1f} / {mean(s, 'x_runs') / rate:.1f} |")
    for kind in ("floor-put", "floor-shm"):
        s = results[("floor", kind)]
        prog, xs = mean(s, "prog"), mean(s, "x")
        print(f"| floor 104x71 (25 fps) | {kind} | {prog * 100:.2f} | {xs * 100:.2f} | "
              f"{(prog + xs) * 100:.2f} | | {(prog + xs) / 25 * 1e6:.0f} | "
              f"{mean(s, 'prog_runs') / 25:.1f} / {mean(s, 'x_runs') / 25:.1f} |")

    idle = idle_wakeups(build, args.seconds)
    print("\nIdle wake-ups a second (times run, all threads):")
    for case, s in idle.items():
        print(f"- {case}: program {s['prog_runs']:.1f}, X server {s['x_runs']:.1f}, "
              f"program CPU {s['prog'] * 100:.3f} %")


if __name__ == "__main__":
    main()
