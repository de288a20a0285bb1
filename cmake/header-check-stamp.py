#!/usr/bin/env python3
"""One header's check with a stamp (cmake/header-check-clang.sh runs it): the check is skipped
when a stamp says it passed with the same command line and the same content of every file it
read, so that a fresh clone or build folder checks only the headers that changed (or include one
that did) since a check that passed on this machine.

  header-check-stamp.py OBJECT CLANG ARGS...

ARGS is clang's command line for the check (-fsyntax-only ... -MD -MT target -MF depfile), run
in the build folder. A stamp is a small file in QV_HEADER_CHECK_STAMPS (by default
~/.cache/quorvane/header-check; `none` turns the stamps off), named by a hash of the command line
(the source and build folders written as placeholders), the compiler and the check's own rules
(this file, the launcher, cmake/QvHeaderCheck.cmake): a change to any of those checks every
header again. It lists the files the check read with the hash of their content (files of the
source and build folders) or their size and time (the system's headers, which change only with
their packages). Only a check that passed writes one. With CCACHE_DISABLE set, as for the
compiler cache, no stamp is read (one is still written).

Where no stamp of this machine answers, the seed does: cmake/header-check.seed, kept in the tree,
holds the checks that passed on a commit before (tools/header-check-seed.py writes it from a build
folder whose check passed), so that a fresh clone on a fresh machine checks only the headers that
changed since. A check skipped by the seed still needs the same key, the same content of every
file of the source and build folders it read then, and the same size and time of every system
header the seed names (one that differs, and no check is skipped by the seed). QV_HEADER_CHECK_SEED
names another seed file; `none` turns it off.
Each check leaves its key beside its object (OBJECT.key), which is how the seed's writer finds the
checks of a build folder.
"""
import hashlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
BUILD = os.getcwd()
RULES = [os.path.join(HERE, name) for name in ("header-check-stamp.py", "header-check-clang.sh", "QvHeaderCheck.cmake")]
SEED = os.path.join(HERE, "header-check.seed")
SHORT = 16  # hex digits of a content hash the seed keeps


def placeholders(text):
    # The longer folder first: a build folder inside the source folder.
    for folder, mark in sorted(((BUILD, "@BUILD@"), (SOURCE, "@SOURCE@")), key=lambda pair: -len(pair[0])):
        text = text.replace(folder, mark)
    return text


def real(path):
    return path.replace("@BUILD@", BUILD).replace("@SOURCE@", SOURCE)


def option(args, name):
    for index, arg in enumerate(args[:-1]):
        if arg == name:
            return args[index + 1]
    return None


def key_of(clang, args):
    digest = hashlib.sha256()
    for rule in RULES:
        with open(rule, "rb") as file:
            digest.update(hashlib.sha256(file.read()).digest())
    compiler = os.path.realpath(clang)
    info = os.stat(compiler)
    digest.update(f"{compiler}\0{info.st_size}\0{info.st_mtime_ns}\0".encode())
    skip = False
    for arg in args:
        if skip:
            skip = False
            continue
        if arg in ("-MT", "-MF"):  # where ninja wants the dependencies: not what is checked
            skip = True
            continue
        digest.update(placeholders(arg).encode() + b"\0")
    return digest.hexdigest()


def mark_of(path):
    """What a read file is compared by: its content in our folders, its size and time elsewhere."""
    if path.startswith("@SOURCE@") or path.startswith("@BUILD@"):
        if path.endswith((".pch", ".gch")):
            return None  # rebuilt by every build folder; the headers it holds are listed themselves
        with open(real(path), "rb") as file:
            return "c" + hashlib.sha256(placeholders(file.read().decode("utf-8", "surrogateescape")).encode(
                "utf-8", "surrogateescape")).hexdigest()
    info = os.stat(path)
    return f"s{info.st_size}:{info.st_mtime_ns}"


def read_seed(path):
    """The seed's checks (key: files of our folders), the hash each of those files had, and the
    system headers' marks; None where there is no seed. The seed writes a file of the source folder
    as its path in the tree, and leaves out each check's own one-line source in the build folder
    (what QvHeaderCheck.cmake writes there is one of the key's rules)."""
    checks, hashes, system = {}, {}, {}
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as file:
            for line in file:
                kind, _, rest = line.rstrip("\n").partition(" ")
                if kind == "s":
                    mark, _, name = rest.partition(" ")
                    system[name] = mark
                elif kind == "f":
                    digest, _, name = rest.partition(" ")
                    hashes[name if name.startswith("@BUILD@") else "@SOURCE@/" + name] = digest
                elif kind == "k":
                    key, *names = rest.split(" ")
                    checks[key] = names
    except OSError:
        return None
    return checks, hashes, system


def seed_passes(seed, key):
    """The files the seed's check of this key read, where every one of them is as it was then."""
    checks, hashes, system = seed
    names = checks.get(key[:SHORT * 2])
    if names is None:
        return None
    names = [name if name.startswith("@BUILD@") else "@SOURCE@/" + name for name in names]
    try:
        for name in names:
            if mark_of(name)[1:1 + SHORT] != hashes[name]:
                return None
        for name, mark in system.items():
            if mark_of(name) != mark:
                return None
    except (OSError, KeyError, TypeError):
        return None
    return names


def read_depfile(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as file:
        text = file.read().replace("\\\n", " ")
    _, _, rest = text.partition(": ")
    names, current, escaped = [], "", False
    for char in rest:
        if escaped:
            current += char
            escaped = False
        elif char == "\\":
            escaped = True
        elif char.isspace():
            if current:
                names.append(current)
            current = ""
        else:
            current += char
    if current:
        names.append(current)
    return [placeholders(os.path.normpath(os.path.join(BUILD, name))) for name in names]


def write_depfile(path, target, names):
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(target + ":")
        for name in names:
            file.write(" \\\n  " + real(name).replace(" ", "\\ "))
        file.write("\n")


def remember(obj, key):
    if key is None:
        return
    try:
        with open(obj + ".key", "w", encoding="utf-8") as file:
            file.write(key + "\n")
    except OSError:
        pass  # the seed's writer then leaves this check out


def main():
    obj, clang, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    folder = os.environ.get("QV_HEADER_CHECK_STAMPS") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "quorvane", "header-check")
    if folder == "none":
        folder = None
    depfile, target = option(args, "-MF"), option(args, "-MT")
    key = key_of(clang, args) if depfile and target else None
    stamp = None
    if folder and key:
        stamp = os.path.join(folder, key[:2], key)
        if not os.environ.get("CCACHE_DISABLE"):
            try:
                with open(stamp, encoding="utf-8") as file:
                    files = json.load(file)
                if all(mark_of(name) == mark for name, mark in files):
                    write_depfile(depfile, target, [name for name, _ in files])
                    open(obj, "w").close()
                    remember(obj, key)
                    return 0
            except (OSError, ValueError):
                pass
    if key:
        seed_path = os.environ.get("QV_HEADER_CHECK_SEED") or SEED
        seed = read_seed(seed_path) if seed_path != "none" else None
        names = seed_passes(seed, key) if seed else None
        if names is not None:
            write_depfile(depfile, target, names)
            open(obj, "w").close()
            remember(obj, key)
            return 0
    status = subprocess.call([clang, *args])
    if status != 0:
        return status
    open(obj, "w").close()
    remember(obj, key)
    if stamp:
        try:
            files = []
            for name in read_depfile(depfile):
                mark = mark_of(name)
                if mark is not None:
                    files.append([name, mark])
            os.makedirs(os.path.dirname(stamp), exist_ok=True)
            partial = f"{stamp}.{os.getpid()}"
            with open(partial, "w", encoding="utf-8") as file:
                json.dump(files, file)
            os.replace(partial, stamp)
        except OSError:
            pass  # no stamp: the next run checks this header again
    return 0


if __name__ == "__main__":
    sys.exit(main())
