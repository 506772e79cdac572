"""A picture shrunk into the GIF window shows on the real screen as a
thumbnail of the file: each screen pixel the mean of the 4 x 4 source pixels
it covers, so one-pixel white dots on black come out as their share of grey
and a one-pixel checkerboard as mid-grey, not black or white patches."""

import os
import unittest

from desktop import wait_until
from program_test import ABOVE_BUTTON, CONTROL, ProgramTest

WIDTH, HEIGHT = CONTROL[0] * 4, CONTROL[1] * 4  # four times the control


def white(x, y):
    return (x * 7 + y * 3) % 5 == 0


def checker(x, y):
    return (x + y) % 2 == 1


def two_colour_gif(is_white):
    """A black-and-white GIF, its image data written as literal LZW codes: a
    clear code after every two, before the code width could grow."""
    codes = []
    pixels = [1 if is_white(x, y) else 0 for y in range(HEIGHT) for x in range(WIDTH)]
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
    def show(self, name, is_white):
        path = os.path.join(self.desktop.tmp, name)
        with open(path, "wb") as f:
            f.write(two_colour_gif(is_white))
        self.open_file(path)

    def wait_pixels(self, fits, what):
        """Waits until every pixel of the control above the button fits."""
        def misfits():
            return [(x, y, p) for y, row in enumerate(self.control())
                    for x, p in enumerate(row) if not fits(x, y, p)]

        try:
            wait_until(lambda: not misfits(), what)
        except AssertionError:
            bad = misfits()
            self.fail(f"{len(bad)} pixels differ, first {bad[:5]}")

    def test_shrunk_white_dots_on_black_show_their_share_of_grey(self):
        self.show("dots.gif", white)
        # The mean of 16 pixels of 0 or 255, rounded; within 1 for the
        # weights' rounding.
        want = [[(255 * sum(white(4 * x + i, 4 * y + j) for i in range(4) for j in range(4))
                  + 8) // 16 for x in range(CONTROL[0])] for y in range(ABOVE_BUTTON)]

        def fits(x, y, p):
            return all(abs(c - want[y][x]) <= 1 for c in p)

        self.wait_pixels(fits, "the dots shrunk onto the screen")
        self.assertGreater(sum(v not in (0, 255) for row in want for v in row), 3000)
        self.assertProgramRunning()

    def test_a_checkerboard_shrunk_four_to_one_is_mid_grey(self):
        self.show("checker.gif", checker)
        self.wait_pixels(lambda x, y, p: all(abs(c - 128) <= 8 for c in p),
                      "the checkerboard mid-grey on the screen")
        self.assertProgramRunning()


if __name__ == "__main__":
    unittest.main()
