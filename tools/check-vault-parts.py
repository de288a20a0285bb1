#!/usr/bin/env python3
"""Refuses the second ways of reaching the open vault's services in the app's folders.

A service of one open vault is a child of the vault's lifetime object, found and made through
app::findVaultPart / app::vaultPart (app/sessions/VaultPart.h); a join works with the narrow
services its hook hands it. So a file may not
- look up a child of the vault's lifetime another way (`lifetime().findChild<`, `owner.findChild<`,
  `lifetime.findChild<`), nor
- cast a narrow service of the open vault back to the controller or to another narrow service
  (`dynamic_cast<app::AppController *>`, `dynamic_cast<app::TerminalLook *>`, ...), nor
- declare a maker of a service from the controller or a narrow service of it
  (`std::function<std::unique_ptr<X>(app::AppController &)>`, its one argument): an area makes
  its part of each vault through app::addVaultPartMaker.
The casts still standing are listed below by file, each with what it waits for; a file may hold
no more of them than its line says.

Usage: check-vault-parts.py FOLDER...  (prints each fault; exit status 1 when any)
       check-vault-parts.py --expect-faults FOLDER...  (the check's own test: a fault is expected
       on the line after each `// fault:` comment and on no other line)
"""
import os
import re
import sys

from planted_faults import expect_faults, source_files

HIDDEN = re.compile(r'''
    //[^\n]*
  | /\*.*?\*/
  | (?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"
''', re.VERBOSE | re.DOTALL)
SERVICES = ('AppController', 'OpenVault', 'SessionTabs', 'TabLayouts', 'Openers', 'TerminalLook', 'ServerWatch',
            'VaultEnding', 'LockState', 'ToolConnections', 'KeptSessions')
CAST = re.compile(r'dynamic_cast\s*<\s*(?:app\s*::\s*)?(?:' + '|'.join(SERVICES) + r')\s*\*\s*>')
MAKER = re.compile(r'std\s*::\s*function\s*<\s*std\s*::\s*unique_ptr\s*<[^<>()]*>\s*\(([^()]*)\)\s*>')
# A maker's one argument is the controller or a narrow service: a maker of a vault's service.
SERVICE_ARGUMENT = re.compile(r'\s*(?:app\s*::\s*)?(?:' + '|'.join(SERVICES) + r')\s*&\s*\w*\s*')
LOOKUP = re.compile(r'(?:\blifetime\s*\(\s*\)|\bowner|\blifetime)\s*(?:\.|->)\s*findChild(?:ren)?\s*<')
# The one place that looks the vault's children up.
HOME = os.path.join('app', 'sessions', 'VaultPart.h')

# Casts still standing: the hooks of these files hand over the open vault alone (app::OpenVault or
# a narrow service) where the page they open needs more; each goes when its hook hands over what
# the page needs.
STANDING = {
    os.path.join('app', 'containers', 'JoinContainers.cpp'): 1,  # the hosts page's services
    os.path.join('app', 'agents', 'service', 'AgentsHub.cpp'): 4,  # the hub made from the tabs alone
    os.path.join('app', 'sharing', 'JoinSharing.cpp'): 3,  # the tab menu's and the settings' hooks
}
# Files below app/sessions/ in the layer table, which look their own part up by hand.
BELOW = {
    os.path.join('app', 'recordings', 'service', 'RecordingService.cpp'),
}


def blanked(text):
    return HIDDEN.sub(lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text)


def faults_in(path, text, standing, below=False):
    """{line: why} of the second ways in one file; `standing` casts of it are let through."""
    code = blanked(text)
    faults = {}
    if not path.endswith(HOME) and not below:
        for m in LOOKUP.finditer(code):
            faults[code.count('\n', 0, m.start()) + 1] = 'a vault part found without app::findVaultPart'
    for m in MAKER.finditer(code):
        if SERVICE_ARGUMENT.fullmatch(m.group(1)):
            faults[code.count('\n', 0, m.start()) + 1] = 'a maker of a vault service beside app::addVaultPartMaker'
    casts = [code.count('\n', 0, m.start()) + 1 for m in CAST.finditer(code)]
    for line in casts[standing:] if len(casts) > standing else []:
        faults[line] = 'a narrow service cast to the controller or to another one'
    return faults


def relative(path, roots):
    """The path inside the tree of the folders checked, or None for a file outside them."""
    for root in roots:
        rel = os.path.relpath(path, os.path.dirname(os.path.abspath(root)))
        if not rel.startswith('..'):
            return rel
    return None


def check(path, roots):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    rel = relative(os.path.abspath(path), roots)
    return faults_in(path, text, STANDING.get(rel, 0), rel in BELOW)


def main(argv):
    if argv and argv[0] == '--expect-faults':
        return expect_faults(argv[1:], lambda path: check(path, []))
    wrong = 0
    for path in source_files(argv):
        for line, why in sorted(check(path, argv).items()):
            print(f'{path}:{line}: {why}')
            wrong += 1
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
