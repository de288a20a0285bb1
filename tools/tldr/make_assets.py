#!/usr/bin/env python3
"""Builds the assistant's assets from the source tables in assets/tldr/src.

tldr-<lang>.json.gz   the example pages of a language (pages-<lang>.txt; English always)
text-<lang>.json.gz   translations of the English page texts (text-<lang>.txt: "English | translation")
commands.json.gz      option records of the programs the pages and programs-<system>.txt name, per
                      system. Linux records are read from each installed program's --help; a record is
                      marked complete ("c": 1) only when the program lists its whole option set there
                      (GNU style: it lists --help and --version among its options), so an option
                      outside it is known not to exist. options.txt adds what a help does not show
                      (bare letters, programs not installed here); such records are never complete.
                      Other systems' programs are known by name only: their options cannot be checked
                      on this machine.
"""
import gzip
import json
import os
import re
import shlex
import shutil
import subprocess
import sys

LANGUAGES = ["en", "it", "fr", "es"]
SYSTEMS = {"linux": ("common", "linux"), "osx": ("common", "osx"), "windows": ("windows",),
           "bsd": ("common", "bsd")}
WRAPPERS = {"sudo", "doas", "env", "nohup", "nice", "ionice", "timeout", "xargs", "watch", "stdbuf", "command",
            "exec", "builtin", "time", "caffeinate", "chroot", "flock", "setsid", "unbuffer"}
SEPARATORS = {"|", "||", "&&", ";", "&", "|&", ";;", "(", ")"}
# Programs whose help lists their one-dash word options in running text.
WORD_OPTION_PROGRAMS = {"find"}


def fail(message):
    sys.exit("make_assets: " + message)


def read_pages(path):
    pages = []
    if not os.path.exists(path):
        return pages
    page = None
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("@ "):
                parts = [p.strip() for p in line[2:].split(" | ")]
                if len(parts) not in (3, 4):
                    fail(f"{path}:{number}: a page is 'name | platform | description [| rank]'")
                page = [parts[0], parts[1], parts[2], []]
                if len(parts) == 4:
                    page.append(int(parts[3]))
                pages.append(page)
                continue
            if page is None:
                fail(f"{path}:{number}: an example before any page")
            description, sep, command = line.partition(" | ")
            if not sep or not command.strip():
                fail(f"{path}:{number}: an example is 'description | command'")
            page[3].append([description.strip(), command.strip()])
    return pages


def read_texts(path):
    texts = {}
    if not os.path.exists(path):
        return texts
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            english, sep, translated = line.partition(" | ")
            if not sep:
                fail(f"{path}:{number}: a text is 'English | translation'")
            texts[english.strip()] = translated.strip()
    return texts


OPTION = re.compile(r"(?:^|[\s,\[])(--?[A-Za-z0-9][A-Za-z0-9-]*)(\[?=[^\s,]*|\s+[A-Z<][A-Za-z_<>-]*)?")


def run_help(program, arguments):
    try:
        done = subprocess.run([program] + arguments, capture_output=True, text=True, timeout=3,
                              env={"LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
    except (OSError, subprocess.SubprocessError):
        return None
    text = done.stdout or done.stderr
    return text if text.strip() else None


def help_text(program):
    text = run_help(program, ["--help"])
    # A help cut into categories (curl's) names the whole list; only that one can be complete.
    if text and '--help all' in text:
        return run_help(program, ["--help", "all"])
    return text


def option_record(program):
    text = help_text(program)
    if text is None:
        return None
    letters, value_letters, long_options, long_names = "", "", {}, {}
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped.startswith("-"):
            continue
        # Only the option column: up to two blanks in a row that start the description.
        column = re.split(r"\s{2,}", stripped, maxsplit=1)[0]
        found = []
        for match in OPTION.finditer(" " + column):
            value = match.group(2) or ""
            # A value named in capitals is the user's ("=PATTERN", " NUM"); "=slash" is a fixed form.
            found.append((match.group(1), bool(re.match(r"^(=|\s+)(\[[^\]]*\])?[A-Z<]", value))))
        # "-I, --ignore=PATTERN": the letter takes the value its long form names.
        column_takes = any(takes for _, takes in found)
        shorts = [n for n, _ in found if len(n) == 2 and not n.startswith("--")]
        longs = [n for n, _ in found if n.startswith("--")]
        if len(shorts) == 1 and len(longs) == 1 and shorts[0][1] not in long_names:
            long_names[shorts[0][1]] = longs[0][2:]
        for name, takes in found:
            if name.startswith("--"):
                long_options.setdefault(name[2:], 1 if takes else 0)
            elif len(name) == 2 and name[1] not in letters:
                letters += name[1]
                if takes or column_takes:
                    value_letters += name[1]
    if not letters and not long_options:
        return None
    record = {"s": letters, "a": value_letters, "l": long_options}
    if long_names:
        record["p"] = long_names
    if program in WORD_OPTION_PROGRAMS:
        words = []
        for word in re.findall(r"(?<![\w-])-([a-z][a-z0-9_-]*[a-z0-9])", text):
            if word not in words and word not in long_options:
                words.append(word)
        record["w"] = words
    # A help that shows little more than --help and --version (find's word options, say) lists
    # only part of the program's options.
    listed = len(letters) + len(long_options) - 2
    if "help" in long_options and "version" in long_options and listed >= 3:
        record["c"] = 1
    return record


def read_options(path):
    """options.txt: "system | command | key=value ..." with the asset's record keys (s a o b w l p);
    w and l are comma lists, an l entry "name=1" takes a value, a p entry is "letter:long"."""
    table = {}
    if not os.path.exists(path):
        return table
    with open(path, encoding="utf-8") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split(" | ")]
            if len(parts) != 3:
                fail(f"{path}:{number}: an option line is 'system | command | fields'")
            record = {}
            for field in parts[2].split():
                key, sep, value = field.partition("=")
                if not sep or key not in ("s", "a", "o", "b", "w", "l", "p"):
                    fail(f"{path}:{number}: unknown field {field!r}")
                if key == "w":
                    record["w"] = value.split(",")
                elif key == "l":
                    record["l"] = {n.partition("=")[0]: int(n.partition("=")[2] or 0) for n in value.split(",")}
                elif key == "p":
                    record["p"] = dict(pair.split(":", 1) for pair in value.split(","))
                else:
                    record[key] = value
            table.setdefault(parts[0], {})[parts[1]] = record
    return table


def merge(record, extra):
    """The hand fields join what the help gave; the record stays complete only when nothing was added."""
    out = dict(record)
    added = False
    for key in ("s", "a", "o", "b"):
        for letter in extra.get(key, ""):
            if letter not in out.get(key, ""):
                out[key] = out.get(key, "") + letter
                added = added or key == "s"
    for word in extra.get("w", []):
        if word not in out.setdefault("w", []):
            out["w"].append(word)
            added = True
    for name, arity in extra.get("l", {}).items():
        if name not in out.setdefault("l", {}):
            out["l"][name] = arity
            added = True
    out.setdefault("p", {}).update(extra.get("p", {}))
    if not out["p"]:
        del out["p"]
    if added:
        out.pop("c", None)
    return out


def read_names(path):
    names = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as source:
            for raw in source:
                line = raw.split("#", 1)[0].strip()
                names.extend(line.split())
    return names


def programs_of(command, known):
    """The programs a command line runs: each simple command's first word, and for a wrapper the
    first later word that names a known program."""
    lexer = shlex.shlex(command, posix=True, punctuation_chars=True)
    lexer.whitespace_split = True
    try:
        tokens = list(lexer)
    except ValueError:
        fail(f"an example does not read as a shell line: {command}")
    found, segment = [], []
    for token in tokens + [";"]:
        if token not in SEPARATORS:
            segment.append(token)
            continue
        words = [w for w in segment if not re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", w)]
        segment = []
        if not words or words[0].startswith("<") or words[0].startswith("$"):
            continue
        first = os.path.basename(words[0]) if not words[0].endswith("/") else words[0]
        found.append(first)
        if first in WRAPPERS:
            for word in words[1:]:
                if not word.startswith("-") and (word in known or shutil.which(word)):
                    found.append(word)
                    break
    return found


def write_json_gz(path, value):
    data = json.dumps(value, ensure_ascii=False, separators=(",", ":"), sort_keys=False).encode("utf-8")
    with open(path, "wb") as out:
        out.write(gzip.compress(data, mtime=0))


def main():
    if len(sys.argv) != 3:
        fail("usage: make_assets.py <source folder> <output folder>")
    source, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    english = read_pages(os.path.join(source, "pages-en.txt"))
    if not english:
        fail("no English pages")
    for language in LANGUAGES:
        pages = english if language == "en" else read_pages(os.path.join(source, f"pages-{language}.txt"))
        write_json_gz(os.path.join(output, f"tldr-{language}.json.gz"), {"source": "quorvane", "pages": pages})
        if language != "en":
            texts = read_texts(os.path.join(source, f"text-{language}.txt"))
            write_json_gz(os.path.join(output, f"text-{language}.json.gz"), {"text": texts})
    hand = read_options(os.path.join(source, "options.txt"))
    systems = {}
    for system, platforms in SYSTEMS.items():
        listed = read_names(os.path.join(source, f"programs-{system}.txt"))
        known = set(listed) | {p[0].split(" ")[0] for p in english}
        names = set(listed) | set(hand.get(system, {}))
        for page in english:
            if page[1] not in platforms:
                continue
            names.add(page[0].split(" ")[0])
            for _, command in page[3]:
                names.update(programs_of(command, known))
        records = {}
        for name in sorted(names):
            key = name.lower() if system == "windows" else name
            record = (option_record(name) if system == "linux" else None) or {}
            if name in hand.get(system, {}):
                record = merge(record, hand[system][name])
            records[key] = record
        # Sub-commands the hand table names ("git commit") join as records of their own.
        for name, extra in hand.get(system, {}).items():
            records.setdefault(name.lower() if system == "windows" else name, merge({}, extra))
        systems[system] = records
    write_json_gz(os.path.join(output, "commands.json.gz"),
                  {"systems": systems,
                   "sources": {"linux": "the installed programs' --help and options.txt",
                               "osx": "program names only", "windows": "program names only",
                               "bsd": "program names only"}})

if __name__ == "__main__":
    main()
