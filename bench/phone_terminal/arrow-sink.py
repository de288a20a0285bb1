#!/usr/bin/env python3
# Stands in a terminal pane for a program that prints while the user holds an arrow key: writes
# lines as fast as the terminal takes them, and logs the monotonic time (ns) at which each
# up-arrow sequence arrives, one line per arrow. A "q" ends it.
#   arrow-sink.py LOG
import os
import select
import sys
import termios
import time
import tty

log = open(sys.argv[1], "w")
saved = termios.tcgetattr(0)
tty.setraw(0)
line = 0
pending = b""
try:
    while True:
        readable, writable, _ = select.select([0], [1], [])
        if readable:
            data = os.read(0, 4096)
            now = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            pending += data
            for arrow in (b"\x1b[A", b"\x1bOA"):
                count = pending.count(arrow)
                pending = pending.replace(arrow, b"")
                for _ in range(count):
                    log.write("%d\n" % now)
            if b"q" in pending:
                break
            pending = pending[-2:] if pending.endswith((b"\x1b", b"\x1b[", b"\x1bO")) else b""
        if writable:
            line += 1
            os.write(1, b"line %d of output printed while an arrow key is held down\r\n" % line)
finally:
    log.close()
    termios.tcsetattr(0, termios.TCSADRAIN, saved)
