#!/usr/bin/python3
"""Resident memory of the whole program as the user runs it: build/vantorel
with a file opened through its menu and dialog and playing, beside the plain
QMovie gadget playing the same file, each on its own Xvfb with openbox,
alternating over the rounds. Each is read from /proc/PID/smaps after it has
played a while, and broken down by what holds the pages.

  taskset -c 12,13 /usr/bin/python3 bench/desktop/memory_desktop.py [--build build]
      [--gifs DIR] [--rounds 3] [--seconds 4] [--maps] [--private-qt] [--files F...]

DIR holds pan-640x480x100.gif (bench/make-inputs DIR makes it); without it
the corpus's muybridge.gif is the only row. --files F... adds a row for each
file (tests/data/sparse/*.gif: tiny files that ask for huge pictures); the
peak column is the process's VmHWM, the most it held while it ran; "menu s"
the seconds the program's menu took, after the playing, to open and stop
the animation. --maps prints every mapping of
more than 256 KiB resident of the last round.

Library pages that another process on the machine maps too count in RSS
but are not the program's to give back: "libs shared" shows them, PSS
splits them among their users and "private" leaves them out. --private-qt
runs both players on copies of Qt's libraries, as on a desktop where no
other program maps them (other Qt programs running on a shared machine
otherwise change the figures from run to run).
"""

import argparse
import glob
import os
import re
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop_bench import ANIMATE, CORPUS, STOP, Player, choose  # noqa: E402

KINDS = ("ours", "QMovie")
CATEGORIES = ("heap", "arenas", "stacks", "anon", "shm", "gpu", "libs", "fonts", "other files")


def mappings(pid):
    """Each mapping of a process: dict with start, end, perms, path and its smaps fields (KiB)."""
    maps = []
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$", line)
            if head:
                maps.append({"start": int(head[1], 16), "end": int(head[2], 16),
                             "perms": head[3], "path": head[4].strip()})
                continue
            field = re.match(r"^(\w+):\s+(\d+) kB", line)
            if field and maps:
                maps[-1][field[1]] = int(field[2])
    return maps


def thread_stacks(pid):
    """Stack pointers of the process's threads (field 29 of /proc/PID/task/TID/stat)."""
    sps = []
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            sps.append(int(fields[26]))
        except (OSError, IndexError, ValueError):
            pass
    return sps


def category(m, previous, following):
    path = m["path"]
    if path == "[heap]":
        return "heap"
    if path == "[stack]":
        return "stacks"
    if path.startswith("/SYSV") or path.startswith("/dev/shm") or path.startswith("/memfd:"):
        return "shm"
    if path.startswith("/dev/dri") or "nvidia" in path:
        return "gpu"
    if path.startswith("["):
        return "other files"  # vdso, vvar
    if path:
        if ".so" in os.path.basename(path):
            return "libs"
        if "fontconfig" in path or path.endswith((".ttf", ".otf", ".pcf", ".pcf.gz")):
            return "fonts"
        return "other files"
    # Anonymous: a malloc arena is a 64 MiB-aligned reservation whose tail stays
    # PROT_NONE; a thread stack is 8 MiB and more behind a guard page.
    size = m["end"] - m["start"]
    if m["start"] % (64 << 20) == 0 and following and following["perms"].startswith("---") \
            and following["start"] == m["end"] and not following["path"]:
        return "arenas"
    if previous and previous["perms"].startswith("---") and previous["end"] == m["start"] \
            and size >= (2 << 20) and not previous["path"] and (size + 4096) % (1 << 20) <= 8192:
        return "stacks"
    return "anon"


def breakdown(pid):
    maps = mappings(pid)
    sums = {c: 0 for c in CATEGORIES}
    libs = {}
    big = []
    pss = private = shared_libs = 0
    for i, m in enumerate(maps):
        c = category(m, maps[i - 1] if i else None, maps[i + 1] if i + 1 < len(maps) else None)
        rss = m.get("Rss", 0)
        sums[c] += rss
        pss += m.get("Pss", 0)
        private += m.get("Private_Clean", 0) + m.get("Private_Dirty", 0)
        if c == "libs":
            shared_libs += m.get("Shared_Clean", 0) + m.get("Shared_Dirty", 0)
        if c == "libs":
            libs[os.path.basename(m["path"])] = libs.get(os.path.basename(m["path"]), 0) + rss
        if rss > 256:
            big.append((rss, c, m))
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    rss = int(status["VmRSS"].split()[0])
    peak = int(status["VmHWM"].split()[0])
    threads = int(status["Threads"])
    return {"rss": rss, "peak": peak, "threads": threads, "sums": sums, "libs": libs, "big": big, "pss": pss,
            "private": private, "shared_libs": shared_libs}


def measure(build, kind, path, seconds, wait_playing=True):
    player = Player(build, kind, path, wait_playing)
    try:
        player.start()  # ours: the file opened through the dialog, seen playing
        time.sleep(seconds)
        result = breakdown(player.proc.pid)
        result["menu"] = 0.0
        if kind == "ours":
            # The menu still answers: open it and stop the animation.
            t0 = time.monotonic()
            choose(player.desktop, STOP)
            result["menu"] = time.monotonic() - t0
        return result
    finally:
        player.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(os.path.dirname(os.path.dirname(HERE)),
                                                    "build"))
    ap.add_argument("--gifs", default=os.environ.get("BENCH_GIF_DIR", ""))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=4)
    ap.add_argument("--maps", action="store_true")
    ap.add_argument("--private-qt", action="store_true")
    ap.add_argument("--files", nargs="*", default=[],
                    help="more files, each its own row (tests/data/sparse/*.gif, say)")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if args.private_qt:
        copies = tempfile.mkdtemp(prefix="memory-desktop-qt-")
        for lib in glob.glob("/usr/lib/x86_64-linux-gnu/libQt6*.so.6"):
            shutil.copy(lib, copies)
        os.environ["LD_LIBRARY_PATH"] = copies
    rows = [("muybridge", os.path.join(CORPUS, "muybridge.gif"))]
    pan = os.path.join(args.gifs, "pan-640x480x100.gif") if args.gifs else ""
    if pan and os.path.exists(pan):
        rows = [("pan-640x480x100", pan)] + rows
    files = [(os.path.splitext(os.path.basename(f))[0], os.path.abspath(f)) for f in args.files]
    rows += files

    results = {}
    for rnd in range(args.rounds):
        for i in range(len(KINDS)):
            kind = KINDS[(i + rnd) % len(KINDS)]
            for name, path in rows:
                results.setdefault((name, kind), []).append(
                    measure(build, kind, path, args.seconds, (name, path) not in files))

    mib = lambda kib: kib / 1024
    print(f"Resident MiB after {args.seconds:g} s playing, median of {args.rounds} rounds "
          "(breakdown: the median round)\n")
    print("| row | player | RSS | peak | menu s | threads | " + " | ".join(CATEGORIES) +
          " | ratio | PSS | private | libs shared |")
    print("|---|---|---|---|---|---|" + "---|" * len(CATEGORIES) + "---|---|---|---|")
    for name, _ in rows:
        medians = {}
        for kind in KINDS:
            runs = sorted(results[(name, kind)], key=lambda r: r["rss"])
            medians[kind] = runs[len(runs) // 2]
        for kind in KINDS:
            r = medians[kind]
            ratio = r["rss"] / medians["QMovie"]["rss"]
            cells = " | ".join(f"{mib(r['sums'][c]):.1f}" for c in CATEGORIES)
            print(f"| {name} | {kind} | {mib(r['rss']):.1f} | {mib(r['peak']):.1f} | "
                  f"{r['menu']:.2f} | {r['threads']} | {cells} | "
                  f"{ratio:.2f} | {mib(r['pss']):.1f} | {mib(r['private']):.1f} | "
                  f"{mib(r['shared_libs']):.1f} |")
    print("\nLargest libraries resident (MiB), first row:")
    for kind in KINDS:
        r = sorted(results[(rows[0][0], kind)], key=lambda r: r["rss"])[args.rounds // 2]
        top = sorted(r["libs"].items(), key=lambda kv: -kv[1])[:12]
        print(f"- {kind}: " + ", ".join(f"{n} {mib(v):.1f}" for n, v in top))
    if args.maps:
        for kind in KINDS:
            r = results[(rows[0][0], kind)][-1]
            print(f"\n{kind}: mappings over 256 KiB resident")
            for rss, c, m in sorted(r["big"], key=lambda t: -t[0]):
                size = (m["end"] - m["start"]) >> 10
                print(f"  {rss:7d} KiB of {size:8d} {m['perms']} {c:11s} {m['path']}"
                      f"  (dirty {m.get('Private_Dirty', 0)})")


if __name__ == "__main__":
    main()
