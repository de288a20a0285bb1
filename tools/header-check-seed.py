#!/usr/bin/env python3
"""Writes cmake/header-check.seed from a build folder whose header check passed, so that a fresh
clone checks only the headers that changed since (cmake/header-check-stamp.py reads it).

  tools/header-check-seed.py [BUILD]     (build-test by default)

Each check of the folder left its key beside its object; the files it read come from this
machine's stamp of that key, or from the seed already in the tree where that still holds. A check
goes into the seed only when every file it read is as it is now. Run it after the check passed
(`cmake --build BUILD --target qv_header_check`), then commit the seed.
"""
import importlib.util
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-test"))
    if not os.path.isdir(os.path.join(build, "header_check")):
        print(f"header-check-seed: {build} has no header check; build qv_header_check there first", file=sys.stderr)
        return 2
    os.chdir(build)  # the stamps' placeholders name the build folder by the working folder
    spec = importlib.util.spec_from_file_location("stamp", os.path.join(ROOT, "cmake", "header-check-stamp.py"))
    stamp = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(stamp)
    folder = os.environ.get("QV_HEADER_CHECK_STAMPS") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "quorvane", "header-check")
    old = stamp.read_seed(stamp.SEED) or ({}, {}, {})

    checks, hashes, system, missing = {}, {}, {}, 0
    for where, _, names in os.walk(os.path.join(build, "CMakeFiles")):
        for name in names:
            if not name.endswith(".o.key") or "qv_header_check_" not in where:
                continue
            with open(os.path.join(where, name), encoding="utf-8") as file:
                key = file.read().strip()
            files = None
            try:
                with open(os.path.join(folder, key[:2], key), encoding="utf-8") as file:
                    files = [(name, mark) for name, mark in stamp.json.load(file)]
                if any(stamp.mark_of(name) != mark for name, mark in files):
                    files = None
            except (OSError, ValueError):
                files = None
            if files is None:
                read = stamp.seed_passes(old, key)
                if read is not None:
                    files = [(name, stamp.mark_of(name)) for name in read]
                    files += list(old[2].items())
            if files is None:
                missing += 1
                continue
            ours = []
            for name, mark in files:
                if name.startswith("@BUILD@/header_check/"):
                    continue  # the check's own source: one line that its key's rules write
                if name.startswith(("@SOURCE@/", "@BUILD@/")):
                    name = name.removeprefix("@SOURCE@/")
                    ours.append(name)
                    hashes[name] = mark[1:1 + stamp.SHORT]
                else:
                    system[name] = mark
            checks[key[:stamp.SHORT * 2]] = sorted(ours)

    partial = stamp.SEED + ".partial"
    with open(partial, "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write("# The header checks that passed (tools/header-check-seed.py writes this file; "
                   "cmake/header-check-stamp.py reads it).\n")
        for name in sorted(system):
            file.write(f"s {system[name]} {name}\n")
        for name in sorted(hashes):
            file.write(f"f {hashes[name]} {name}\n")
        for key in sorted(checks):
            file.write(f"k {key} {' '.join(checks[key])}\n")
    os.replace(partial, stamp.SEED)
    print(f"header-check-seed: {len(checks)} checks, {len(hashes)} files of the tree, {len(system)} system headers"
          + (f"; {missing} checks with no stamp that holds left out" if missing else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
