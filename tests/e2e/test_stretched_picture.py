"""A picture shrunk into the GIF window shows on the real screen as the file
has it: one-pixel white dots on black, shrunk 4:1, come out white wherever
the source pixel a screen pixel samples is white (and not all black)."""

import os
import unittest

from desktop import wait_until
from program_test import ProgramTest
from test_gif_window import menu_rows

WIDTH, HEIGHT = 103 * 4, 70 * 4  # the control's size, 4:1
OPEN = 3  # menu rows: Animate, Stop Animation, ShutdownMenu, Open, Close


def white(x, y):
    return (x * 7 + y * 3) % 5 == 0


def dots_gif():
    """A two-colour GIF of the dots, its image data written as literal LZW
    codes: a clear code after every two, before the code width could grow."""
    codes = []
    pixels = [1 if white(x, y) else 0 for y in range(HEIGHT) for x in range(WIDTH)]
    for i in range(0, len(pixels), 2):
        codes.append(4)  # clear
        codes.extend(pixels[i:i + 2])
    codes.append(5)  # end
    bits, count, data = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits)
    out = bytearray(b"GIF89a")
    out += WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + bytes([0x80, 0, 0])
    out += bytes([0, 0, 0, 255, 255, 255])
    out += b"\x2c" + bytes(4) + WIDTH.to_bytes(2, "little") + HEIGHT.to_bytes(2, "little") + b"\0"
    out += b"\x02"
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out += bytes([len(chunk)]) + chunk
    out += b"\0\x3b"
    return bytes(out)


class StretchedPictureTest(ProgramTest):
    def open_file(self, path):
        d = self.desktop
        menu = self.open_menu()
        texts = [b for b in menu_rows(d.screenshot(), menu) if b[0] == "text"]
        first, last = texts[OPEN][1], texts[OPEN][2]
        d.click(menu[0] + menu[2] // 2, menu[1] + (first + last) // 2)
        wait_until(lambda: d.windows_named("OPEN A GIF FILE"), "the open dialog")
        d.type(path)
        d.key("Return")
        wait_until(lambda: not d.windows_named("OPEN A GIF FILE"), "the dialog closed")

    def test_shrunk_white_dots_on_black_show_white(self):
        path = os.path.join(self.desktop.tmp, "dots.gif")
        with open(path, "wb") as f:
            f.write(dots_gif())
        self.open_file(path)
        # The control's rows above the button, which lies over it.
        rows = 44
        want = [[(255, 255, 255) if white(4 * x, 4 * y) else (0, 0, 0) for x in range(103)]
                for y in range(rows)]

        def shown():
            left, top = self.desktop.position(self.gif)
            return self.desktop.screenshot().region(left, top, 103, rows)

        def matches():
            got = shown()
            return got if got == want else None

        try:
            wait_until(matches, "the dots shrunk onto the screen")
        except AssertionError:
            got = shown()
            bad = [(x, y, got[y][x], want[y][x]) for y in range(rows) for x in range(103)
                   if got[y][x] != want[y][x]]
            self.fail(f"{len(bad)} pixels differ, first {bad[:5]}")
        self.assertGreater(sum(row.count((255, 255, 255)) for row in want), 500)
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
