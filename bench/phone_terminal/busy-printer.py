#!/usr/bin/env python3
# Prints numbered lines at a steady rate, as a busy build log does: LINES per second, in bursts
# of a sixtieth of a second.
#   busy-printer.py LINES
import os
import sys
import time

rate = int(sys.argv[1]) if len(sys.argv) > 1 else 200
burst = max(1, rate // 60)
line = 0
next_at = time.monotonic()
while True:
    chunk = []
    for _ in range(burst):
        line += 1
        chunk.append("busy line %d of a shell that keeps printing while the overview is open\n" % line)
    os.write(1, "".join(chunk).encode())
    next_at += 1 / 60
    pause = next_at - time.monotonic()
    if pause > 0:
        time.sleep(pause)
    else:
        next_at = time.monotonic()
