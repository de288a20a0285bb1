#!/usr/bin/env python3
"""Refuses a screen's own write into the vault model's item lists.

Screens and their services (app/, mobile/, tablet/) add and remove vault items through the
model's own operations, `AppData::add` and `AppData::remove` (data/vault/AppData.h), which name
the item changed; a push, insert or erase on `data.hosts` and the other item lists goes around
them, and the bare `changed()` that follows makes the next write compare every item. An item
list is read here when it is reached through a name of the model: `data`, `_data`, `data()`.

Usage: check-vault-writes.py FOLDER...  (prints each fault; exit status 1 when any)
       check-vault-writes.py --expect-faults FOLDER...  (the check's own test: a fault is
       expected on the line after each `// fault:` comment and on no other line)
"""
import re
import sys

from planted_faults import expect_faults, source_files

# Comments and literals are blanked (their line breaks kept) before the code is read.
HIDDEN = re.compile(r'''
    //[^\n]*
  | /\*.*?\*/
  | (?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"
  | (?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
  | (?:u8|u|U|L)?'(?:\\.|[^'\\\n])+'
''', re.VERBOSE | re.DOTALL)
LISTS = r'(?:hosts|groups|identities|keys|snippets|portRules|knownHosts|workgroups|themes|sensitiveRules)'
MODEL = r'(?<![\w.>])(?:[\w]+(?:\.|->))*(?:_?data\b|data\s*\(\s*\))\s*(?:\.|->)\s*' + LISTS + r'\b'
WRITES = [
    re.compile(MODEL + r'\s*\.\s*(?:push_back|emplace_back|emplace|insert|erase|clear|pop_back)\s*\('),
    re.compile(r'\bstd\s*::\s*(?:erase|erase_if)\s*\(\s*' + MODEL),
    re.compile(MODEL + r'\s*=(?!=)'),
]


def blanked(text):
    return HIDDEN.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def refused(path):
    with open(path, encoding='utf-8') as f:
        code = blanked(f.read())
    found = {}
    for pattern in WRITES:
        for m in pattern.finditer(code):
            line = code.count('\n', 0, m.start()) + 1
            found[line] = ' '.join(m.group(0).split())
    return found


def main(args):
    if args and args[0] == '--expect-faults':
        return expect_faults(args[1:], refused)
    faults = 0
    for path in source_files(args):
        for line, text in sorted(refused(path).items()):
            print(f'{path}:{line}: the item list written around AppData::add/remove: {text}')
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
