"""One device's X display: an Xvfb of its own, input through XTest (xdotool), and pictures of
the whole screen (python3-xlib), kept raw and written as PNG only when a journey fails. A phone's
or a tablet's screen is its own size and turns (RandR); its windows fill it, as the device's
compositor makes them."""

import os
import struct
import subprocess
import time
import zlib

from Xlib import X, Xatom, protocol
from Xlib import display as xdisplay
from Xlib import error as xerror
from Xlib.ext import randr

SIZES = {"desktop": (1600, 1000), "phone": (430, 932), "tablet": (1180, 820)}


def start_xvfb(folder, log, size):
    # The frame buffer is square, so that the screen can turn within it.
    side = max(size)
    read, write = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{side}x{side}x24", "-nolisten", "tcp",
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
    def __init__(self, name, size, fill):
        self.name = name
        self.size = size
        self._display = xdisplay.Display(name)
        self._root = self._display.screen().root
        self._fill = fill
        self._front = None
        self.size = size
        self.turn(*size)

    def grab(self):
        width, height = self.size
        image = self._root.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        return width, height, bytes(image.data)

    def turn(self, width, height):
        """Gives the screen this size, as a phone turned on its side or upright."""
        resources = self._root.xrandr_get_screen_resources()
        crtc, output = resources.crtcs[0], resources.outputs[0]
        mode = next((m.id for m in resources.modes if (m.width, m.height) == (width, height)), None)
        if mode is None:
            name = f"{width}x{height}"
            info = dict(id=0, width=width, height=height, dot_clock=0, h_sync_start=0, h_sync_end=0, h_total=0,
                        h_skew=0, v_sync_start=0, v_sync_end=0, v_total=0, name_length=len(name), flags=0)
            mode = self._root.xrandr_create_mode(info, name).mode
            self._display.xrandr_add_output_mode(output, mode)
        shown = self._display.xrandr_get_crtc_info(crtc, 0)
        millimetres = (int(width * 25.4 / 96), int(height * 25.4 / 96))
        # The screen holds the output's picture at every moment: it grows first and shrinks last.
        self._root.xrandr_set_screen_size(max(width, shown.width), max(height, shown.height), *millimetres)
        self._display.xrandr_set_crtc_config(crtc, 0, 0, 0, mode, randr.Rotate_0, [output], 0)
        self._root.xrandr_set_screen_size(width, height, *millimetres)
        self._display.sync()
        self.size = (width, height)
        self.fill()

    def touched(self):
        """A touch on the screen puts the app's window in front: it takes the input, as a phone's
        compositor gives it to the app a finger touches."""
        if self._front is not None:
            self._front.set_input_focus(X.RevertToParent, X.CurrentTime)
            self._display.sync()

    def close_front(self):
        """Asks the app's window to close (WM_DELETE_WINDOW), as a window manager does."""
        protocols = self._display.intern_atom("WM_PROTOCOLS")
        delete = self._display.intern_atom("WM_DELETE_WINDOW")
        message = protocol.event.ClientMessage(window=self._front, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self._front.send_event(message)
        self._display.sync()

    def fill(self):
        """Makes each shown main window (not a menu, not a dialog) fill the screen, as a phone's
        compositor does; a desktop leaves its windows as they are. Gives whether one was moved."""
        if not self._fill:
            return False
        width, height = self.size
        moved = False
        for window in self._root.query_tree().children:
            try:
                attributes = window.get_attributes()
                if attributes.override_redirect or attributes.map_state != X.IsViewable:
                    continue
                if window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW) is not None:
                    continue
                geometry = window.get_geometry()
                if (geometry.x, geometry.y, geometry.width, geometry.height) != (0, 0, width, height):
                    window.configure(x=0, y=0, width=width, height=height)
                    self._front = window
                    moved = True
            except xerror.BadWindow:
                continue  # the window went away while it was looked at
        self._display.sync()
        return moved

    def close(self):
        self._display.close()

    def clipboard(self, selection="CLIPBOARD", timeout=10.0):
        """What a paste would insert: the selection's owner asked for UTF-8 text, as a program the
        person pastes into asks; None when nobody owns it."""
        import select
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

    def click(self, x, y, button=1, count=1):
        self.xdotool(*self._move_to(x, y), "click", "--repeat", str(count), "--delay", "60", str(button))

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

    def focus_away(self):
        """Takes the keyboard from every window of the app, as a click into another program's
        window does: the desktop behind them (the root window) has it then."""
        self._root.set_input_focus(X.RevertToParent, X.CurrentTime)
        self._display.sync()

    def scroll(self, x, y, down=True, notches=3):
        self.xdotool(*self._move_to(x, y), "click", "--repeat", str(notches), "--delay", "20", "5" if down else "4")

    def type(self, text):
        self.xdotool("type", "--delay", "8", "--", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)


def write_png(picture, path):
    """Xvfb's 32-bit pixels (B, G, R, unused) as an RGB PNG."""
    width, height, raw = picture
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
