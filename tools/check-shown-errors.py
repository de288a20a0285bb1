#!/usr/bin/env python3
"""Refuses an exception's what() on its way to the screen in screen files.

What an exception says often quotes a server or a file, and a core error may carry a vault or
sync code: a screen shows it through core::shownError (core_api/ShownText.h), which takes the
message out and removes control and bidi characters. A screen file (one that includes a Qt
Widgets header or <QPainter>, itself or through its header of the same name) may therefore use
`x.what()` or `x->what()` only in a statement that logs it (qDebug, qInfo, qWarning, qCritical
and their categorised forms) or throws it on.

Usage: check-shown-errors.py --widgets DIRS FOLDER...  (DIRS: the Qt Widgets include folders,
       separated by ';'; prints each fault; exit status 1 when any)
       check-shown-errors.py --widgets DIRS --expect-faults FOLDER...  (the check's own test: a
       fault is expected on the line after each `// fault:` comment and on no other line)
"""
import os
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
WHAT = re.compile(r'(?:\.|->)\s*what\s*\(\s*\)')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*<([^>]+)>', re.MULTILINE)
# The first word of a statement that only logs or throws.
ALLOWED = re.compile(r'(?:q(?:C?(?:Debug|Info|Warning|Critical)|Fatal)\b|throw\b)')


def blanked(text):
    return HIDDEN.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def widget_headers(dirs):
    names = {'QPainter'}
    for folder in dirs:
        if os.path.basename(folder.rstrip('/')) == 'QtWidgets' and os.path.isdir(folder):
            names.update(n for n in os.listdir(folder) if n.startswith('Q'))
    return names


def is_screen(path, text, widgets):
    own = INCLUDE.findall(text)
    header = re.sub(r'\.(cpp|cc)$', '.h', path)
    if header != path and os.path.exists(header):
        with open(header, encoding='utf-8', errors='replace') as f:
            own += INCLUDE.findall(f.read())
    return any(name.startswith('QtWidgets/') or name in widgets for name in own)


def faults_in(text):
    """(line, source line) of each what() outside a statement that logs or throws."""
    code = blanked(text)
    faults = []
    for m in WHAT.finditer(code):
        start = max(code.rfind(c, 0, m.start()) for c in ';{}') + 1
        start += len(code[start:]) - len(code[start:].lstrip())
        statement = code[start:m.end()]
        # A `case x:` or a label before the statement.
        statement = re.sub(r'^(?:(?:case\b[^:]*|default|[A-Za-z_]\w*)\s*:(?!:)\s*)+', '', statement)
        if ALLOWED.match(statement):
            continue
        # Named by the line the statement starts on.
        line = code.count('\n', 0, start) + 1
        faults.append((line, text.split('\n')[line - 1].strip()))
    return faults


def check(path, widgets):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    return faults_in(text) if is_screen(path, text, widgets) else []


def main(args):
    if len(args) < 2 or args[0] != '--widgets':
        print(__doc__.strip().split('\n\n')[-1], file=sys.stderr)
        return 2
    widgets = widget_headers(args[1].split(';'))
    if len(widgets) < 2:
        print(f'no Qt Widgets headers in {args[1]}', file=sys.stderr)
        return 2
    folders = args[2:]
    if folders[:1] == ['--expect-faults']:
        return expect_faults(folders[1:], lambda path: dict(check(path, widgets)))
    for folder in folders:
        if not os.path.isdir(folder):
            print(f'{folder} is no folder', file=sys.stderr)
            return 2
    found = files = 0
    for path in source_files(folders):
        files += 1
        for line, statement in check(path, widgets):
            print(f'{path}:{line}: {statement}')
            found += 1
    if found:
        print(f'{found} exception texts reach a screen without core::shownError (core_api/ShownText.h)',
              file=sys.stderr)
        return 1
    print(f'{files} files: screens show exceptions through core::shownError only')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
