#!/usr/bin/env python3
"""Writes the list of the app's process-wide hook slots, read from the headers themselves.

A hook slot is a `std::function` member of a struct or class that a process-wide accessor without
arguments hands out by reference (`PageHooks &pageHooks();`, `static Hooks &instance();`), or a
`std::function` that such an accessor, a static member or an inline variable holds itself
(aliases of `std::function` count). Each one found is written into a C++ source that reads whether
it is set, so that a slot added to a hook struct is checked by the joining test without anyone
listing it.

The headers are clang-formatted C++. The reader follows namespaces, classes, access sections and
braces; it stops with an error on a `std::function` declaration it cannot read, so that a form it
does not know is not skipped in silence.

Usage: list-hook-slots.py --root SRC (--out FILE | --list | --expect FILE) FOLDER...
"""

import argparse
import os
import re
import sys


class Unreadable(Exception):
    pass


def strip(text):
    """The text without comments, preprocessor lines and the insides of literals."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            i = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""')
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                i += 1  # a digit separator
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    lines, kept, continued = "".join(out).split("\n"), [], False
    for line in lines:
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            kept.append("")
        else:
            kept.append(line)
    return "\n".join(kept)


def block_end(text, i):
    """The index after the brace that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == "{":
            depth += 1
        elif text[j] == "}":
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


NAMESPACE = re.compile(r"^(?:inline\s+)?namespace\s*([A-Za-z_][\w:]*)?$")
EXTERN_C = re.compile(r'^extern\s*""$')
CLASS = re.compile(r"^(?:template\s*<.*>\s*)?(struct|class|union)\s+(?:\[\[[^\]]*\]\]\s*)?(?:[A-Z][A-Z0-9_]+_EXPORT\s+)?"
                   r"([A-Za-z_]\w*)(?:\s+final)?\s*(?::(?!:).*)?$", re.S)
ACCESS = re.compile(r"(?:^|\s)(public|private|protected|Q_SIGNALS|signals)(?:\s+(?:Q_SLOTS|slots))?\s*$")
FUNCTION_BODY = re.compile(r"(?:\)|\bconst|\boverride|\bfinal|\bnoexcept|\bmutable|->\s*[\w:<>,\s*&]+)\s*$")


def statements(text):
    """Yields (statement, scopes) for each declaration ended by `;` or opening a body.

    scopes: list of (kind, name, public) from the outermost; a class's body is entered, an
    initializer's braces stay in its statement, a function's body is skipped.
    """
    scopes = []
    start, paren, i, n = 0, 0, 0, len(text)
    while i < n:
        c = text[i]
        if c in "([":
            paren += 1
        elif c in ")]":
            paren -= 1
        elif paren == 0 and c == ";":
            yield text[start:i], scopes
            start = i + 1
        elif paren == 0 and c == "{":
            head = " ".join(text[start:i].split())
            m = NAMESPACE.match(head)
            if m or EXTERN_C.match(head):
                scopes.append(("namespace", (m.group(1) or "") if m else "", True))
                start = i + 1
            elif CLASS.match(head) and not head.startswith("enum"):
                cm = CLASS.match(head)
                scopes.append(("class", cm.group(2), cm.group(1) != "class"))
                start = i + 1
            elif head.startswith("enum") or FUNCTION_BODY.search(head) or head == "":
                # An enum's or a function's body: nothing in it is a slot.
                yield head + " {}", scopes
                i = block_end(text, i)
                start = i
                continue
            else:
                # An initializer: part of its statement.
                i = block_end(text, i)
                continue
        elif paren == 0 and c == "}":
            if scopes:
                scopes.pop()
            start = i + 1
        elif paren == 0 and c == ":" and text[i + 1:i + 2] != ":" and text[i - 1:i] != ":" and scopes and scopes[-1][0] == "class":
            m = ACCESS.search(text[start:i])
            if m:
                kind, name, _ = scopes[-1]
                scopes[-1] = (kind, name, m.group(1) not in ("private", "protected"))
                start = i + 1
        i += 1


def qualified(scopes, name=None):
    parts = [s[1] for s in scopes if s[1]]
    if name:
        parts.append(name)
    return "::".join(parts)


def angle_end(body, i):
    """The index after the `>` that closes the `<` at i."""
    depth = 0
    for j in range(i, len(body)):
        if body[j] == "<":
            depth += 1
        elif body[j] == ">":
            depth -= 1
            if depth == 0:
                return j + 1
    raise Unreadable(body)


QUALIFIERS = re.compile(r"^((?:(?:static|inline|extern|mutable|constexpr|\[\[nodiscard\]\])\s+)*)")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=\s*(std::function<.*>)\s*$", re.S)
NAME_AFTER_TYPE = re.compile(r"^\s*(&?)\s*([A-Za-z_]\w*)\s*(\(\s*\)\s*(?:noexcept\s*)?(?:\{\})?|=.*|\{.*\})?\s*$", re.S)
PLAIN_TYPE = re.compile(r"^([A-Za-z_][\w:]*)\s*&\s*([A-Za-z_]\w*)\s*\(\s*\)\s*(?:noexcept\s*)?(?:\{\})?\s*$")


def declaration(body):
    """(qualifiers, type, reference, name, rest) of a one-name declaration, or None."""
    q = QUALIFIERS.match(body)
    rest = body[q.end():]
    if rest.startswith("std::function<"):
        end = angle_end(rest, rest.index("<"))
        type_name, after = rest[:end], rest[end:]
    else:
        m = re.match(r"^([A-Za-z_][\w:]*)", rest)
        if not m:
            return None
        type_name, after = m.group(1), rest[m.end():]
    several = re.match(r"^\s*([A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)+)\s*$", after)
    if several:
        return q.group(1).split(), type_name, False, [n.strip() for n in several.group(1).split(",")], ""
    m = NAME_AFTER_TYPE.match(after)
    if not m:
        return None
    return q.group(1).split(), type_name, m.group(1) == "&", [m.group(2)], (m.group(3) or "")


class Headers:
    def __init__(self):
        self.members = {}  # class -> [(member, type)]
        self.aliases = {}  # qualified alias -> std::function type
        self.accessors = []  # (type, expression, scope, header)
        self.variables = []  # (type, expression, scope, header)

    def scan(self, path):
        with open(path, encoding="utf-8") as f:
            text = strip(f.read())
        for raw, scopes in statements(text):
            body = " ".join(raw.split())
            if not body or body.endswith(" {}") and "(" not in body:
                continue
            in_class = bool(scopes) and scopes[-1][0] == "class"
            if in_class and not scopes[-1][2]:
                continue
            m = ALIAS.match(body)
            if m:
                self.aliases[qualified(scopes, m.group(1))] = m.group(2)
                continue
            if body.startswith(("using ", "typedef ", "friend ", "return ")):
                continue
            try:
                found = declaration(body)
            except Unreadable:
                found = None
            if found is None:
                if re.match(r"^(?:(?:static|inline|extern|mutable)\s+)*std::function<", body):
                    raise Unreadable("%s: cannot read \"%s\"" % (path, body))
                continue
            qualifiers, type_name, reference, names, rest = found
            name = names[0]
            is_call = rest.startswith("(")
            static = "static" in qualifiers
            if is_call:
                if reference and (not in_class or static) and "virtual" not in qualifiers:
                    self.accessors.append((type_name, qualified(scopes, name) + "()", qualified(scopes), path))
                continue
            if reference:
                continue
            for name in names:
                if in_class and not static:
                    self.members.setdefault(qualified(scopes), []).append((name, type_name, qualified(scopes)))
                elif (static and in_class) or "inline" in qualifiers or "extern" in qualifiers:
                    self.variables.append((type_name, qualified(scopes, name), qualified(scopes), path))

    def lookup(self, table, name, scope):
        if name.startswith("::"):
            name = name[2:]
        parts = scope.split("::") if scope else []
        while True:
            candidate = "::".join(parts + [name])
            if candidate in table:
                return candidate
            if not parts:
                return None
            parts.pop()

    def is_function(self, type_name, scope):
        return type_name.startswith("std::function<") or self.lookup(self.aliases, type_name, scope) is not None

    def slots(self):
        out = set()
        for type_name, expr, scope, path in self.accessors:
            if self.is_function(type_name, scope):
                out.add((expr, path))
                continue
            owner = self.lookup(self.members, type_name, scope)
            if owner is None:
                continue
            for member, member_type, member_scope in self.members[owner]:
                if self.is_function(member_type, member_scope):
                    out.add((expr + "." + member, path))
        for type_name, expr, scope, path in self.variables:
            if self.is_function(type_name, scope):
                out.add((expr, path))
        return sorted(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--out")
    parser.add_argument("--list", action="store_true", help="print the slots and their headers")
    parser.add_argument("--expect", help="compare the list with this file's instead (the reader's own test)")
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()

    headers = Headers()
    try:
        for folder in args.folders:
            for base, dirs, files in os.walk(os.path.join(args.root, folder)):
                dirs.sort()
                for name in sorted(files):
                    if name.endswith(".h"):
                        headers.scan(os.path.join(base, name))
    except Unreadable as e:
        print("list-hook-slots: %s" % e, file=sys.stderr)
        return 1
    slots = [(expr, os.path.relpath(path, args.root)) for expr, path in headers.slots()]
    listed = "".join("%s %s\n" % (expr, path) for expr, path in slots)
    if args.list:
        print(listed, end="")
        return 0
    if args.expect:
        with open(args.expect, encoding="utf-8") as f:
            expected = f.read()
        if listed != expected:
            print("list-hook-slots: found\n%sexpected\n%s" % (listed, expected), file=sys.stderr)
            return 1
        return 0
    lines = ["// Written by tools/list-hook-slots.py from the headers at build time.", '#include "app/AppSlots.h"', ""]
    lines += ['#include "%s"' % i for i in sorted({path for _, path in slots})]
    lines += ["", "namespace app {", "", "std::vector<HookSlot> hookSlots()", "{", "    return {"]
    lines += ['        {QStringLiteral("%s"), bool(%s)},' % (expr, expr) for expr, _ in slots]
    lines += ["    };", "}", "", "} // namespace app", ""]
    text = "\n".join(lines)
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        os.makedirs(os.path.dirname(args.out) or ".", exist_ok=True)
        with open(args.out + ".tmp", "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(args.out + ".tmp", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
