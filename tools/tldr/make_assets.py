#!/usr/bin/env python3
"""Builds the assistant's assets from the source tables in assets/tldr/src.

tldr-<lang>.json.gz   the example pages of a language (pages-<lang>.txt; English always)
text-<lang>.json.gz   translations of the English page texts (text-<lang>.txt: "English | translation")
commands.json.gz      option records of the linux programs the pages name, read from each installed
                      program's --help; a record is marked complete ("c": 1) only when the program
                      lists its whole option set there (GNU style: it lists --help and --version
                      among its options), so an option outside it is known not to exist.
"""
import gzip
import json
import os
import re
import subprocess
import sys

LANGUAGES = ["en", "it", "fr", "es"]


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


OPTION = re.compile(r"(?:^|[\s,\[])(--?[A-Za-z0-9][A-Za-z0-9-]*)(\[?=[^\s,\]]*\]?|\s+[A-Z<][A-Za-z_<>-]*)?")


def help_text(program):
    try:
        done = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=3,
                              env={"LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
    except (OSError, subprocess.SubprocessError):
        return None
    text = done.stdout or done.stderr
    return text if text.strip() else None


def option_record(program):
    text = help_text(program)
    if text is None:
        return None
    letters, value_letters, long_options = "", "", {}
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
    # A help that shows little more than --help and --version (find's word options, say) lists
    # only part of the program's options.
    listed = len(letters) + len(long_options) - 2
    if "help" in long_options and "version" in long_options and listed >= 3:
        record["c"] = 1
    return record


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
    linux = {}
    for name in sorted({p[0].split(" ")[0] for p in english if p[1] in ("linux", "common")}):
        record = option_record(name)
        if record:
            linux[name] = record
    write_json_gz(os.path.join(output, "commands.json.gz"),
                  {"systems": {"linux": linux}, "sources": {"linux": "the installed programs' --help"}})


if __name__ == "__main__":
    main()
