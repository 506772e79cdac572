#!/usr/bin/python3
"""How close a picture shrunk into the GIF window comes to a thumbnail of it,
on the real screen under Xvfb: the mean absolute difference (in levels of
255, over the channels of the control's rows above the button) between what
the program shows and ImageMagick's exact area average of the same frame
flattened over the form's colour (-scale). Beside it, the same for other
builds (e.g. the code before a change) and for the QMovie gadget.

  taskset -c 12,13 /usr/bin/python3 bench/desktop/thumbnail_bench.py
      [--build build] [--other NAME=BUILD ...] [--gifs DIR]

Transparent rows: hibiscus.regular with every other pixel clear (a
checkerboard), and, when DIR holds sprite-bg-480x360x60.gif (bench/make-inputs
DIR), its frame 11, a ball on a transparent canvas above the button. The
QMovie gadget shows clear pixels over its own window colour, not #008080.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from desktop_bench import CORPUS, OPEN, ROOT, SCREEN, TEAL, Player, choose, wait_until  # noqa: E402

ROWS = 44  # the control's rows above the button
FILES = ("harvesters.gif", "hibiscus.regular.gif", "bricks-dither.gif", "hat.gif")


def reference(path):
    """The first frame over #008080, area-averaged to 103 x 70: rows of RGB."""
    ppm = subprocess.run(["convert", f"{path}[0]", "-background", "#008080", "-flatten",
                          "-scale", "103x70!", "-depth", "8", "ppm:-"], capture_output=True,
                         check=True).stdout
    # P6 header: magic, width, height, maximum, then the bytes.
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        start = at
        while not ppm[at:at + 1].isspace():
            at += 1
        fields.append(ppm[start:at])
    body = ppm[at + 1:]
    return [[tuple(body[3 * (y * 103 + x):3 * (y * 103 + x) + 3]) for x in range(103)]
            for y in range(70)]


def shown(player):
    """The control's rows above the button once drawn and two screenshots agree."""
    d = player.desktop
    top = SCREEN[1] - 101
    last = [None]

    def stable():
        now = d.screenshot().region(0, top, 103, ROWS)
        drawn = any(p != TEAL for row in now for p in row)
        same = drawn and now == last[0]
        last[0] = now
        return now if same else None

    return wait_until(stable, "the picture still")


def show(build, kind, path):
    player = Player(build, kind, path)
    try:
        d = player.desktop
        if kind == "ours":
            os.environ["VANTOREL_BIN"] = os.path.join(build, "vantorel")
            player.proc = d.start_program()
            d.wait_window("Form2")
            choose(d, OPEN)
            wait_until(lambda: d.windows_named("OPEN A GIF FILE"), "the open dialog")
            d.type(path)
            d.key("Return")
            wait_until(lambda: not d.windows_named("OPEN A GIF FILE"), "the dialog closed")
            d.pointer(SCREEN[0] // 2, 100)  # no hover, no tooltip
        else:
            player.start()
        return shown(player)
    finally:
        player.stop()


def difference(got, want):
    total = sum(abs(a - b) for y in range(ROWS) for x in range(103)
                for a, b in zip(got[y][x], want[y][x]))
    return total / (ROWS * 103 * 3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--other", action="append", default=[], help="NAME=BUILD")
    ap.add_argument("--gifs", default=os.environ.get("BENCH_GIF_DIR", ""))
    args = ap.parse_args()
    builds = [("ours", os.path.abspath(args.build))]
    builds += [(o.split("=", 1)[0], os.path.abspath(o.split("=", 1)[1])) for o in args.other]

    rows = [(name, os.path.join(CORPUS, name)) for name in FILES]
    tmp = tempfile.mkdtemp()
    # Every other pixel of a photo clear: the form's colour shows through.
    checker = os.path.join(tmp, "hibiscus-checker.gif")
    subprocess.run(["convert", os.path.join(CORPUS, "hibiscus.regular.gif"), "(", "+clone", "-fx",
                    "(i+j)%2", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite",
                    checker], check=True)
    rows.append(("hibiscus, every other pixel clear", checker))
    sprite = os.path.join(args.gifs, "sprite-bg-480x360x60.gif") if args.gifs else ""
    if sprite and os.path.exists(sprite):
        still = os.path.join(tmp, "sprite-bg-frame11.gif")
        frames = subprocess.run(["convert", sprite, "-coalesce", "miff:-"], capture_output=True,
                                check=True).stdout
        subprocess.run(["convert", "miff:-[10]", still], input=frames, check=True)
        rows.append(("sprite-bg frame 11 (transparent)", still))
    else:
        print("(no sprite-bg-480x360x60.gif: pass --gifs DIR made by bench/make-inputs)")

    columns = [name for name, _ in builds] + ["QMovie"]
    print("Mean absolute difference from ImageMagick's area average (-scale) over "
          "#008080, levels of 255\n")
    print(f"| {'file':34s} |" + "".join(f" {c:>10s} |" for c in columns))
    print(f"|{'-' * 36}|" + "".join(f"{'-' * 12}|" for _ in columns))
    for name, path in rows:
        want = reference(path)
        cells = [difference(show(build, "ours", path), want) for _, build in builds]
        cells.append(difference(show(builds[0][1], "QMovie", path), want))
        print(f"| {name:34s} |" + "".join(f" {v:10.2f} |" for v in cells), flush=True)


if __name__ == "__main__":
    main()
