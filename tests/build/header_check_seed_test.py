#!/usr/bin/env python3
"""The header check's seed (cmake/header-check-stamp.py): a check the seed holds is skipped while
every file it read is as it was, and runs again when one changed, its key is unknown or a system
header differs; a header that does not stand alone still fails. A stand-in compiler notes each run
and fails on a header that reads "broken"."""
import importlib.util
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "cmake", "header-check-stamp.py")

COMPILER = """#!/bin/sh
# the stand-in compiler: ARGS... -MT target -MF depfile header
while [ $# -gt 1 ]; do
  case "$1" in -MT) target=$2; shift ;; -MF) depfile=$2; shift ;; esac
  shift
done
echo run >>ran
printf '%s: %s\\n' "$target" "$PWD/$1" >"$depfile"
! grep -q broken "$1"
"""


def main():
    failures = []
    with tempfile.TemporaryDirectory() as build:
        os.chdir(build)
        compiler = os.path.join(build, "compiler.sh")
        with open(compiler, "w") as file:
            file.write(COMPILER)
        os.chmod(compiler, 0o755)
        system_header = os.path.join(build, "..", os.path.basename(build) + "-system.h")
        with open(system_header, "w") as file:
            file.write("// a system header\n")
        args = ["-fsyntax-only", "-MT", "check.o", "-MF", "check.d", "h.h"]
        seed_file = os.path.join(build, "seed")
        env = dict(os.environ, QV_HEADER_CHECK_STAMPS="none", QV_HEADER_CHECK_SEED=seed_file)

        spec = importlib.util.spec_from_file_location("stamp", SCRIPT)
        stamp = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(stamp)  # its build folder is the working folder: this one

        def write(path, text):
            with open(path, "w") as file:
                file.write(text)

        def check():
            if os.path.exists("ran"):
                os.remove("ran")
            status = subprocess.call([sys.executable, SCRIPT, "check.o", compiler, *args], env=env)
            return status, os.path.exists("ran")

        def seed(system_mark=None):
            key = stamp.key_of(compiler, args)
            name = "@BUILD@/h.h"
            mark = system_mark or stamp.mark_of(os.path.normpath(system_header))
            write(seed_file, f"s {mark} {os.path.normpath(system_header)}\n"
                             f"f {stamp.mark_of(name)[1:1 + stamp.SHORT]} {name}\n"
                             f"k {key[:stamp.SHORT * 2]} {name}\n")

        def expect(what, got, wanted):
            if got != wanted:
                failures.append(f"{what}: {got}, expected {wanted}")

        write("h.h", "struct Fine {};\n")
        write(seed_file, "")
        expect("a check the seed does not hold (status, compiled)", check(), (0, True))
        with open("check.o.key") as file:
            expect("the key left beside the object", file.read().strip(), stamp.key_of(compiler, args))
        seed()
        expect("a check the seed holds, nothing changed", check(), (0, False))
        with open("check.d") as file:
            expect("the dependencies written for ninja", os.path.join(build, "h.h") in file.read(), True)
        seed(system_mark="s1:1")
        expect("a system header that differs", check(), (0, True))
        seed()
        write("h.h", "struct Fine {}; // broken\n")
        expect("the header changed and no longer stands alone", check(), (1, True))
        env["QV_HEADER_CHECK_SEED"] = "none"
        write("h.h", "struct Fine {};\n")
        seed()
        expect("the seed turned off", check(), (0, True))
        os.remove(system_header)
    for failure in failures:
        print("header check seed:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
