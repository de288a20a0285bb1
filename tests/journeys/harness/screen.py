"""One device's X display: an Xvfb of its own, input through XTest (xdotool), and pictures of
the whole screen (python3-xlib), kept raw and written as PNG only when a journey fails."""

import os
import struct
import subprocess
import zlib

from Xlib import X
from Xlib import display as xdisplay

WIDTH, HEIGHT = 1600, 1000


def start_xvfb(folder, log):
    read, write = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{WIDTH}x{HEIGHT}x24", "-nolisten", "tcp",
         "-noreset", "-dpi", "96"],
        pass_fds=(write,), stdout=log, stderr=log, start_new_session=True)
    os.close(write)
    number = b""
    with os.fdopen(read, "rb") as answer:
        while not number.endswith(b"\n"):
            chunk = answer.read(1)
            if not chunk:
                process.kill()
                raise RuntimeError("Xvfb did not start: see " + folder)
            number += chunk
    return process, ":" + number.decode().strip()


class Screen:
    def __init__(self, name):
        self.name = name
        self._display = xdisplay.Display(name)
        self._root = self._display.screen().root

    def grab(self):
        image = self._root.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        return bytes(image.data)

    def close(self):
        self._display.close()

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": self.name}, check=True,
                       stdout=subprocess.DEVNULL)

    def _move(self, x, y):
        """xdotool's mousemove with --sync waits for the pointer to move, 15 s when it is already there."""
        pointer = self._root.query_pointer()
        return ["mousemove"] + ([] if (pointer.root_x, pointer.root_y) == (x, y) else ["--sync"]) + [str(x), str(y)]

    def click(self, x, y, button=1, count=1):
        self.xdotool(*self._move(x, y), "click", "--repeat", str(count), "--delay", "60", str(button))

    def focus_at(self, x, y):
        """Gives the keyboard to the window under the point, as a desktop does when a person clicks
        into a window that is not active (this display has no window manager to do it)."""
        on_top = None
        for child in self._root.query_tree().children:  # from the bottom of the stack up
            attributes = child.get_attributes()
            if attributes.map_state != X.IsViewable or attributes.override_redirect:
                continue
            frame = child.get_geometry()
            if frame.x <= x < frame.x + frame.width and frame.y <= y < frame.y + frame.height:
                on_top = child
        if on_top is not None:
            on_top.set_input_focus(X.RevertToParent, X.CurrentTime)
            self._display.sync()

    def scroll(self, x, y, down=True, notches=3):
        self.xdotool(*self._move(x, y), "click", "--repeat", str(notches), "--delay", "20", "5" if down else "4")

    def type(self, text):
        self.xdotool("type", "--delay", "8", "--", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)


def write_png(raw, path):
    """Xvfb's 32-bit pixels (B, G, R, unused) as an RGB PNG."""
    rgb = bytearray(WIDTH * HEIGHT * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    stride = WIDTH * 3
    rows = b"".join(b"\x00" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(HEIGHT))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 3)) +
                  chunk(b"IEND", b""))
