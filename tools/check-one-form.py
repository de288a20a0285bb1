#!/usr/bin/env python3
"""Refuses a second form of the things the tree keeps in one place.

Each rule names the one form, the folders it watches and the shapes of a copy:
- host-title: a host's title is `vault::Host::title` or `titleIn` (data/vault/Host.cpp): no
  label-else-address choice, no "neither label nor address" test next to a "New server" or
  "Serial console" text, elsewhere;
- path-join: a path of the file screens is joined by `files::joinPath` (data/files/FolderPaths.cpp):
  no `+ '/' +` in the file code (a count such as `QString::number(n) + '/'` is no path);
- history-key: the connection history's key is written by `appdata::historyKeyOf` and read by
  `appdata::readHistoryKey` (data/connections/HistoryKey.cpp): no `hostKey` cut by indexOf,
  lastIndexOf, split, section or a regular expression, no `(?:([^@]+)@)?` pattern, no statement
  that joins '@', ':' and a number, elsewhere;
- bad-state: no code strips or feeds a "Bad state: " prefix, which nothing in the tree writes;
- theme-text: theme names and colour texts are read by `vault::CustomTheme` (data/vault/CustomTheme.cpp):
  no other `uniqueThemeName` or `canonicalColour`, no other six-hex-digit colour pattern;
- phone-list: a phone list follows a model row by row (mobile/kit/ModelRows, ModelSections, and
  the cards of mobile/hosts/PhoneList's CardSections), which keeps a row held under the finger:
  no page holds a whole rebuild while a row is open (`SwipeHold`), no card grid made whole
  (`cardGrid`);
- desk-list: a desktop list in a `kit::RowList` follows a model row by row (app/kit/ModelColumn),
  and so do the item pages' `kit::DeskSections` (sections of RowsModel rows, setSections): no
  RowList handed a list of row widgets made at once, no tile or row made by its section's and
  item's indexes (`[..](int section, int item)`), no list of bare section counts.

Usage: check-one-form.py ROOT  (the source folder; prints each fault; exit status 1 when any)
       check-one-form.py --expect-faults ROOT  (the check's own test: ROOT holds planted files laid
       out as the tree is; a fault is expected on the line after each `// fault:` comment and on
       no other line)
"""
import os
import re
import sys

from planted_faults import expect_faults, source_files

# Comments are blanked (their line breaks kept) before the code is read; literals stay, since
# some shapes are literals.
COMMENTS = re.compile(r'''
    //[^\n]*
  | /\*.*?\*/
  | (?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
  | (?:u8|u|U|L)?'(?:\\.|[^'\\\n])+'
''', re.VERBOSE | re.DOTALL)


def without_comments(text):
    def blank(m):
        token = m.group(0)
        if token.startswith('//') or token.startswith('/*'):
            return re.sub(r'[^\n]', ' ', token)
        return token
    return COMMENTS.sub(blank, text)


SLASH = r'''(?:QLatin1Char\(\s*'/'\s*\)|QChar\(\s*'/'\s*\)|u'/'|'/'|QStringLiteral\(\s*"/"\s*\)|QLatin1String\(\s*"/"\s*\)|"/")'''
M = r'(?:\.|->)'

RULES = [
    {
        'name': 'host-title',
        'why': 'a host title made outside vault::Host::title/titleIn',
        'folders': ['app', 'mobile', 'tablet', 'data', 'terminal', 'assist'],
        'home': ['data/vault/Host.cpp'],
        'shapes': [
            # label empty: the address
            re.compile(r'\b(\w+)(' + M + r')label(?:\.trimmed\(\))?\.isEmpty\(\)\s*\?\s*\1\2address\b'),
            # label not empty: the label, else the address
            re.compile(r'!\s*(\w+)(' + M + r')label(?:\.trimmed\(\))?\.isEmpty\(\)\s*\?\s*\1\2label\s*:\s*(?:!\s*)?\1\2address\b'),
            # if the label, return it; if the address, return it
            re.compile(r'if\s*\(\s*!\s*(\w+)(' + M + r')label\.isEmpty\(\)\s*\)\s*return\s+\1\2label\s*;\s*'
                       r'if\s*\(\s*!\s*\1\2address\.isEmpty\(\)\s*\)'),
        ],
        # A "neither label nor address" test with a host-title text within two lines of it.
        'near': (re.compile(r'(\w+)' + M + r'(?:label|address)\.isEmpty\(\)\s*(?:&&|\|\|)\s*!?\s*\1' + M +
                            r'(?:label|address)\.isEmpty\(\)'),
                 re.compile(r'"newServer"|"serialConsole"|\bnewServer\(\)|\bserialConsole\(\)'), 2),
    },
    {
        'name': 'path-join',
        'why': 'a path joined by hand; files::joinPath joins them',
        'folders': ['app/files', 'mobile/files', 'data/files', 'data/editor', 'app/editor', 'mobile/editor',
                    'app/connections/tools'],
        'home': ['data/files/FolderPaths.cpp'],
        'shapes': [re.compile(r'(?<![+=])\+\s*' + SLASH + r'\s*\+')],
        # what stands before the '/' is a number: a count, not a path
        'unless_before': re.compile(r'number\((?:[^()]|\([^()]*\))*\)\s*$'),
    },
    {
        'name': 'history-key',
        'why': 'a history key read or written by hand; appdata::readHistoryKey/historyKeyOf do that',
        'folders': ['app', 'mobile', 'tablet', 'data'],
        'home': ['data/connections/HistoryKey.cpp'],
        'shapes': [
            re.compile(r'\bhostKey\b[^;\n]*\b(?:indexOf|lastIndexOf|split|section)\s*\('),
            re.compile(r'\b(?:match|globalMatch)\s*\([^;\n]*\bhostKey\b'),
            re.compile(r'\(\?:\(\[\^@\]\+\)@\)\?'),
            re.compile(r"'@'[^;{}]*':'\s*\)?\s*\+\s*QString::number\("),
        ],
    },
    {
        'name': 'bad-state',
        'why': 'a "Bad state: " prefix, which nothing writes',
        'folders': ['app', 'mobile', 'tablet', 'data', 'terminal', 'assist', 'core_api', 'zelvik', 'tests'],
        'home': [],
        'skip': ['tests/one-form-check'],
        'shapes': [re.compile(r'Bad state: ')],
    },
    {
        'name': 'theme-text',
        'why': 'a theme name or colour text read outside vault::CustomTheme',
        'folders': ['app', 'mobile', 'tablet', 'data', 'terminal', 'assist'],
        'home': ['data/vault/CustomTheme.cpp'],
        'shapes': [
            re.compile(r'\b(?:QString|std::optional<QString>)\s+(?:\w+::)*(?:uniqueThemeName|canonicalColour)\s*\([^;{]*\)\s*(?:const\s*)?\{'),
            re.compile(r'\[0-9(?:a-fA-F|A-Fa-f)\]\{6\}'),
        ],
    },
    {
        'name': 'phone-list',
        'why': 'a phone list rebuilt whole; it follows a model (ModelRows, ModelSections, CardSections)',
        'folders': ['mobile', 'tablet'],
        'home': [],
        'shapes': [
            re.compile(r'\bSwipeHold\b'),
            re.compile(r'\bcardGrid\s*\('),
        ],
    },
    {
        'name': 'desk-list',
        'why': 'a desktop list whose row widgets are made at once; it follows a model (kit::ModelColumn, kit::DeskSections)',
        'folders': ['app'],
        'home': [],
        'shapes': [
            re.compile(r'\bRowList\s*\(\s*(?:std::move\s*\()?\w+\s*[,)]'),
            re.compile(r'(?:\.|->)\s*(?:tile|row)\s*=\s*\[[^\]]*\]\s*\(\s*int\b[^,()]*,\s*int\b'),
            re.compile(r'\bDeskSections\s*::\s*Section\b'),
        ],
    },
]


def relative(path, root):
    return os.path.relpath(path, root).replace(os.sep, '/')


def under(rel, folders):
    return any(rel == f or rel.startswith(f + '/') for f in folders)


def line_of(code, offset):
    return code.count('\n', 0, offset) + 1


def refused_in(rel, text):
    """{line: why} of the copies the rules find in a file at `rel` (relative to the root)."""
    code = without_comments(text)
    lines = code.split('\n')
    found = {}
    for rule in RULES:
        if not under(rel, rule['folders']) or rel in rule['home'] or under(rel, rule.get('skip', [])):
            continue
        for shape in rule['shapes']:
            for m in shape.finditer(code):
                if 'unless_before' in rule:
                    start = code.rfind('\n', 0, m.start()) + 1
                    if rule['unless_before'].search(code[start:m.start()]):
                        continue
                found.setdefault(line_of(code, m.start()), f"{rule['name']}: {rule['why']}")
        if 'near' in rule:
            test, texts, reach = rule['near']
            for m in test.finditer(code):
                at = line_of(code, m.start())
                window = '\n'.join(lines[max(0, at - 1 - reach):at + reach])
                if texts.search(window):
                    found.setdefault(at, f"{rule['name']}: {rule['why']}")
    return found


def main(argv):
    planted = argv[:1] == ['--expect-faults']
    args = argv[1:] if planted else argv
    if len(args) != 1 or not os.path.isdir(args[0]):
        print(__doc__)
        return 2
    root = args[0]
    folders = sorted({rule_folder.split('/')[0] for rule in RULES for rule_folder in rule['folders']})
    present = [os.path.join(root, f) for f in folders if os.path.isdir(os.path.join(root, f))]

    def refused(path):
        rel = relative(path, root)
        if not planted and under(rel, ['tests/one-form-check']):
            return {}
        with open(path, encoding='utf-8', errors='replace') as f:
            return refused_in(rel, f.read())

    if planted:
        return expect_faults(present, refused)
    if len(present) < 4:
        print(f'{root}: not the source folder (it lacks the folders the rules watch)')
        return 2
    faults = 0
    for path in source_files(present):
        for line, why in sorted(refused(path).items()):
            print(f'{relative(path, root)}:{line}: {why}')
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
