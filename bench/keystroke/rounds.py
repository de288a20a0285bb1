#!/usr/bin/env python3
"""Runs the keystroke benchmark of the app and of its peers in turns, on the same cores, and prints
each program's medians and spread over the rounds and the app's ratio to each peer.

    bench/keystroke/rounds.py BUILD [--rounds 3] [--keystrokes 200] [--cores 0,1] [--peers xterm,alacritty,kitty]
                              [--ours app|panes] [--also NAME=PATH ...]

BUILD is the build folder (with -DQV_BUILD_BENCH=ON). Ours is the app's bench (through
tests/support/keyring/with-keyring.sh) or, with --ours panes, the two-pane bench of the terminal
alone. --also adds another build of that bench (PATH is its program), run in the same turns: a
tree before a change beside the tree after it. A peer not installed is left out with a note.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys

LINE = re.compile(r"^(idle|while the other \w+ prints a flood): (\d+) keystrokes, p50 ([\d.]+) ms, p90 ([\d.]+) ms, "
                  r"p99 ([\d.]+) ms, worst ([\d.]+) ms, missed (\d+)")


def run(command, cores):
    done = subprocess.run(["taskset", "-c", cores] + command, capture_output=True, text=True)
    figures = {}
    for line in done.stdout.splitlines():
        print("    " + line, flush=True)
        m = LINE.match(line)
        if m:
            phase = "idle" if m.group(1) == "idle" else "flood"
            figures[phase] = {"p50": float(m.group(3)), "p90": float(m.group(4)), "p99": float(m.group(5)),
                              "missed": int(m.group(7))}
    if done.returncode != 0 or len(figures) != 2:
        tail = [l for l in done.stderr.splitlines() if "XSERVTrans" not in l][-5:]
        print("    failed (exit %d): %s" % (done.returncode, " / ".join(tail)), flush=True)
        return None
    return figures


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keystrokes", type=int, default=200)
    parser.add_argument("--cores", default="0,1")
    parser.add_argument("--peers", default="xterm,alacritty,kitty")
    parser.add_argument("--ours", choices=["app", "panes"], default="app")
    parser.add_argument("--also", action="append", default=[])
    args = parser.parse_args()
    bench = os.path.join(args.build, "bench", "keystroke")
    keyring = os.path.join(source, "tests", "support", "keyring", "with-keyring.sh")

    def ours(path):
        return ([keyring] if args.ours == "app" else []) + [path, str(args.keystrokes)]

    name = "quorvane_keystroke_bench" if args.ours == "app" else "quorvane_keystroke_panes_bench"
    programs = {"quorvane": ours(os.path.join(bench, name))}
    for extra in args.also:
        label, _, path = extra.partition("=")
        programs[label] = ours(path)
    for peer in [p for p in args.peers.split(",") if p]:
        if shutil.which(peer):
            programs[peer] = [os.path.join(bench, "quorvane_keystroke_peer_bench"), peer, str(args.keystrokes)]
        else:
            print("%s is not installed (Debian's %s package): left out" % (peer, peer))
    results = {name: [] for name in programs}
    for round_ in range(1, args.rounds + 1):
        for name, command in programs.items():
            print("round %d, %s:" % (round_, name), flush=True)
            figures = run(command, args.cores)
            if figures:
                results[name].append(figures)

    print("\nmedian of the rounds' figures (lowest-highest), ms; missed keystrokes in all")
    for phase in ("idle", "flood"):
        for name, rounds in results.items():
            if not rounds:
                print("%-6s %-16s no complete round" % (phase, name))
                continue
            cells = []
            for key in ("p50", "p90", "p99"):
                values = [r[phase][key] for r in rounds]
                cells.append("%s %.2f (%.2f-%.2f)" % (key, statistics.median(values), min(values), max(values)))
            missed = sum(r[phase]["missed"] for r in rounds)
            print("%-6s %-16s %s, %d rounds, missed %d" % (phase, name, ", ".join(cells), len(rounds), missed))
    ours = results.get("quorvane")
    if ours:
        print("\nthe app's median p99 against each peer's (below 1: the app's is lower)")
        for phase in ("idle", "flood"):
            mine = statistics.median(r[phase]["p99"] for r in ours)
            for name, rounds in results.items():
                if name.startswith("quorvane") or not rounds:
                    continue
                theirs = statistics.median(r[phase]["p99"] for r in rounds)
                print("%-6s %s: %.2f / %.2f ms = %.2f" % (phase, name, mine, theirs, mine / theirs))
    return 0 if all(results.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
