"""A device's touch screen: a TUIO tracker, as a touch table or a phone's touch controller sends
it, on a UDP port of the device's own. Qt's TUIO input plugin registers it as a touch screen and
turns its fingers into touch events in the app's focused window; a tap is a finger down, then up."""

import socket
import struct


def _padded(data):
    data += b"\0"
    return data + b"\0" * (-len(data) % 4)


def _message(*arguments):
    tags = ","
    body = b""
    for value in arguments:
        if isinstance(value, str):
            tags += "s"
            body += _padded(value.encode())
        elif isinstance(value, int):
            tags += "i"
            body += struct.pack(">i", value)
        else:
            tags += "f"
            body += struct.pack(">f", value)
    return _padded(b"/tuio/2Dcur") + _padded(tags.encode()) + body


def _bundle(*messages):
    out = _padded(b"#bundle") + struct.pack(">Q", 1)
    for message in messages:
        out += struct.pack(">i", len(message)) + message
    return out


class TouchScreen:
    def __init__(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self._socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self._frame = 0
        self._finger = 0

    def plugin(self):
        """The value of QT_QPA_GENERIC_PLUGINS that makes the app read this touch screen."""
        return f"tuiotouch:udp={self.port}"

    def _send(self, *messages):
        self._frame += 1
        self._socket.sendto(_bundle(*messages, _message("fseq", self._frame)), ("127.0.0.1", self.port))

    def down(self, x, y):
        """A finger down at (x, y), given as parts (0 to 1) of the focused window's width and height."""
        self._finger += 1
        self._send(_message("alive", self._finger), _message("set", self._finger, float(x), float(y), 0.0, 0.0, 0.0))

    def move(self, x, y):
        """The finger down slides to (x, y)."""
        self._send(_message("alive", self._finger), _message("set", self._finger, float(x), float(y), 0.0, 0.0, 0.0))

    def up(self):
        self._send(_message("alive"))

    def close(self):
        self._socket.close()
