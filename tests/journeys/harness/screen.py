"""One device's X display: an Xvfb of its own, input through XTest (xdotool), and pictures of
the whole screen (python3-xlib), kept raw and written as PNG only when a journey fails."""

import os
import struct
import subprocess
import time
import zlib

from Xlib import X
from Xlib import display as xdisplay

# The screen of each form factor: a desktop's, a phone's held upright, a tablet's held sideways.
SIZES = {"desktop": (1600, 1000), "phone": (430, 932), "tablet": (1180, 820)}


def start_xvfb(folder, log, size):
    read, write = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{size[0]}x{size[1]}x24", "-nolisten", "tcp",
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
    def __init__(self, name, size):
        self.name = name
        self.size = size
        self._display = xdisplay.Display(name)
        self._root = self._display.screen().root

    def grab(self):
        width, height = self.size
        image = self._root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        return width, height, bytes(image.data)

    def close(self):
        self._display.close()

    def clipboard(self, selection="CLIPBOARD", timeout=10.0):
        """What a paste would insert: the selection's owner asked for UTF-8 text, as a program the
        person pastes into asks; None when nobody owns it."""
        import select
        import time
        display = self._display
        atom = display.intern_atom(selection)
        if display.get_selection_owner(atom) == X.NONE:
            return None
        window = self._root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        target, into = display.intern_atom("UTF8_STRING"), display.intern_atom("QV_PASTE")
        try:
            window.convert_selection(atom, target, into, X.CurrentTime)
            display.flush()
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                while display.pending_events():
                    event = display.next_event()
                    if event.type == X.SelectionNotify and event.requestor == window:
                        if event.property == X.NONE:
                            return None
                        answer = window.get_full_property(into, X.AnyPropertyType)
                        return bytes(answer.value).decode("utf-8", "replace") if answer else ""
                select.select([display], [], [], 0.1)  # the owner is answering
            raise AssertionError(f"the {selection} owner did not answer within {timeout:.0f} s")
        finally:
            window.destroy()
            display.flush()

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env={**os.environ, "DISPLAY": self.name}, check=True,
                       stdout=subprocess.DEVNULL)

    def _move_to(self, x, y):
        """The pointer moved to (x, y) and there: `mousemove --sync` waits for a move, which never comes
        when the pointer is there already, until its own time-out of about 15 s."""
        here = self._root.query_pointer()
        return [] if (here.root_x, here.root_y) == (x, y) else ["mousemove", "--sync", str(x), str(y)]

    def fill_with_window(self, program_class, timeout):
        """Makes the program's first window fill the screen, as a phone's or a tablet's own window
        system does with every app: there is no window manager here to do it."""
        deadline = time.monotonic() + timeout
        while True:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", program_class],
                                   env={**os.environ, "DISPLAY": self.name}, capture_output=True, text=True)
            windows = found.stdout.split()
            if windows:
                break
            if time.monotonic() > deadline:
                raise RuntimeError(f"no window of {program_class} showed within {timeout:.0f} s")
            time.sleep(0.1)  # the app is starting
        width, height = self.size
        for window in windows:
            self.xdotool("windowmove", window, "0", "0", "windowsize", window, str(width), str(height))

    def click(self, x, y, button=1, count=1):
        self.xdotool(*self._move_to(x, y), "click", "--repeat", str(count), "--delay", "60", str(button))

    def scroll(self, x, y, down=True, notches=3):
        self.xdotool(*self._move_to(x, y), "click", "--repeat", str(notches), "--delay", "20", "5" if down else "4")

    def type(self, text):
        self.xdotool("type", "--delay", "8", "--", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)


def write_png(shot, path):
    """Xvfb's 32-bit pixels (B, G, R, unused) as an RGB PNG."""
    width, height, raw = shot
    rgb = bytearray(width * height * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    stride = width * 3
    rows = b"".join(b"\x00" + bytes(rgb[y * stride:(y + 1) * stride]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 3)) +
                  chunk(b"IEND", b""))
