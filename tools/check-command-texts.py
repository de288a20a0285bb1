#!/usr/bin/env python3
"""Refuses a command's text or a command run by its name in a context menu's files.

A command's text is defined once, in the menu texts of the command table
(app/shell/MenuBarTexts.cpp), and the context menus take it from the table; a menu's own text
table that writes one of those English texts again lets the translations drift apart (one
command once read "Se reconnecter" in the menu bar and "Reconnecter" in the tab menu). A menu
runs its entries by their ids: comparing a chosen value with a string literal is the dispatch by
name the ids replaced.

Usage: check-command-texts.py --commands MENU_TEXTS FILE... [--dispatch FILE...]  (the files
       after --dispatch are read for the dispatch only: the phone's menus, whose texts live on
       their side of the layers; prints each fault; exit status 1 when any)
       check-command-texts.py --commands MENU_TEXTS --expect-faults FOLDER...  (the check's own
       test: a fault is expected on the line after each `// fault:` comment and on no other line)
"""
import os
import re
import sys

from planted_faults import expect_faults, source_files

# A text row: its key, then its English text.
ROW = re.compile(r'\{\s*"(\w+)"\s*,\s*"((?:[^"\\]|\\.)*)"')
# A literal compared with == or != (either side).
BY_NAME = re.compile(r'''(?:[=!]=\s*(?:QLatin1String|QStringLiteral|QString::fromLatin1|u)?\s*\(?\s*"'''
                     r'''|"\s*\)?\s*[=!]=)''')


# A row showing a text of the [Shared] table of l10n/texts: l10n::rowOf("key", l10n::shared::name).
SHARED_ROW = re.compile(r'rowOf\(\s*"(\w+)"\s*,\s*(?:l10n::)?shared::(\w+)\s*\)')
SHARED_TEXTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'l10n', 'texts', 'en.txt')


def shared_texts():
    """{name: English} of the [Shared] table."""
    shared, table = {}, None
    with open(SHARED_TEXTS, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            m = re.match(r'^\[(\w+)\]$', line)
            if m:
                table = m.group(1)
                continue
            key, sep, text = line.partition(' = ')
            if sep and table == 'Shared' and not line.startswith('#'):
                shared[key] = text
    return shared


def english_texts(path):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    texts = {m.group(2): m.group(1) for m in ROW.finditer(text)}
    shared = shared_texts()
    texts.update({shared[m.group(2)]: m.group(1) for m in SHARED_ROW.finditer(text) if m.group(2) in shared})
    return texts


def refused(path, commands, texts=True):
    found = {}
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    for number, line in enumerate(lines, 1):
        if line.strip().startswith('//'):
            continue
        row = ROW.search(line)
        if texts and row and row.group(2) in commands:
            found[number] = f'"{row.group(2)}" is the text of the command key {commands[row.group(2)]}'
        elif BY_NAME.search(line):
            found[number] = 'a chosen entry compared with its name; run it by its id'
    return found


def main(argv):
    if len(argv) < 3 or argv[0] != '--commands':
        print(__doc__)
        return 2
    commands = english_texts(argv[1])
    if argv[2] == '--expect-faults':
        return expect_faults(argv[3:], lambda path: refused(path, commands))
    faults = 0
    files = argv[2:]
    dispatch = files.index('--dispatch') if '--dispatch' in files else len(files)
    for at, path in enumerate(files):
        if at == dispatch:
            continue
        for number, why in sorted(refused(path, commands, at < dispatch).items()):
            print(f'{path}:{number}: {why}')
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
