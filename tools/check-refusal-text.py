#!/usr/bin/env python3
"""Refuses a second form of a refusal in product code.

A refusal of the core (the sync server's, the vault's, the share relay's) crosses the bridge as
core::Refusal with its status, code, detail and reference as fields (core_api/Refusal.h): the
bridge reads the core's text of it once, and everything above it reads the fields. So product
code neither takes a text apart at "|" (the way a refusal's text was once read back, in two
field-count rules that disagreed) nor writes a refusal by hand as "status|code|detail" text
instead of throwing core::Refusal (zelvik::Refusal inside the core).

Refused, outside comments:
  - a split or section of a text at "|": .split('|'), .split(QLatin1Char('|')), .split("|"),
    .section(QChar('|'), ...), and the same with u'|' or QStringLiteral("|");
  - a string literal that starts as a refusal's text: digits, "|", a code, "|".

Usage: check-refusal-text.py FOLDER...  (prints each fault; exit status 1 when any)
       check-refusal-text.py --expect-faults FOLDER...  (the check's own test: a fault is
       expected on the line after each `// fault:` comment and on no other line)
"""
import os
import re
import sys

from planted_faults import expect_faults, source_files

COMMENTS = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"
  | (?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
  | (?:u8|u|U|L)?'(?:\\.|[^'\\\n])+'
''', re.VERBOSE | re.DOTALL)
BAR = r'''(?:u8|u|U|L)?(?:'\|'|"\|")'''
SPLIT = re.compile(r'''\.\s*(?:split|section)\s*\(\s*
    (?:(?:QLatin1Char|QChar|QStringLiteral|QLatin1String|QString)\s*\(\s*)?''' + BAR, re.VERBOSE)
REFUSAL_TEXT = re.compile(r'''(?:u8|u|U|L)?"\d+\|[A-Za-z_]+\|''')


def uncommented(text):
    """The text with its comments blanked (their line breaks kept) and its literals as they are."""
    def blank(m):
        return re.sub(r'[^\n]', ' ', m.group(0)) if m.group('comment') else m.group(0)
    return COMMENTS.sub(blank, text)


def check(path):
    """{line: why} of each fault in the file."""
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    code = uncommented(text)
    faults = {}
    for pattern, why in ((SPLIT, 'splits a text at "|": catch core::Refusal and read its fields'),
                         (REFUSAL_TEXT, 'writes a refusal as text: throw core::Refusal (zelvik::Refusal in the core)')):
        for m in pattern.finditer(code):
            line = code.count('\n', 0, m.start()) + 1
            faults.setdefault(line, f'{why}: {text.split(chr(10))[line - 1].strip()}')
    return faults


def main(args):
    if not args:
        print(__doc__.strip().split('\n\n')[-1], file=sys.stderr)
        return 2
    if args[0] == '--expect-faults':
        return expect_faults(args[1:], check)
    for folder in args:
        if not os.path.isdir(folder):
            print(f'{folder} is no folder', file=sys.stderr)
            return 2
    found = files = 0
    for path in source_files(args):
        files += 1
        for line, why in sorted(check(path).items()):
            print(f'{path}:{line}: {why}')
            found += 1
    if found:
        print(f'{found} places take a refusal for text (core_api/Refusal.h)', file=sys.stderr)
        return 1
    print(f'{files} files: refusals cross as core::Refusal only')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
