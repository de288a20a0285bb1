#!/usr/bin/env python3
"""The own test of the include-layer check (tools/CheckIncludes.cmake, the CTest test
include_layers), run with the real layer table (tools/layers.txt) over a small tree in a temporary
folder.

Usage: check-include-layers-refuses.py --cmake CMAKE --widgets DIRS --root ROOT FIXTURES
  (DIRS: the Qt Widgets include folders, `;` between them; ROOT: the source folder whose
  tools/CheckIncludes.cmake and tools/layers.txt are tested; FIXTURES: tests/include-layers-check)

FIXTURES/clean is a tree the check accepts. Each folder of FIXTURES/planted, laid over it, must make
the check fail naming exactly the line after each `// fault:` comment of its files, and a file whose
first line is a `// fault-file:` comment as a whole. Last, the clean tree with Widgets folders that
hold no QtWidgets headers must be refused: screens would go unseen and their rules pass unchecked."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

OFFENCE_AT = re.compile(r'^\s*([\w./-]+):(\d+): ')
OFFENCE_FILE = re.compile(r'^\s*([\w./-]+): its folder ')


def run_check(cmake, root, tree, widgets):
    done = subprocess.run([cmake, f'-DROOT={tree}', f'-DWIDGETS={widgets}', '-P',
                           os.path.join(root, 'tools', 'CheckIncludes.cmake')],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def refused(output):
    """The (file, line) pairs the check's report names; line 0 for a whole file."""
    found = set()
    for line in output.split('\n'):
        m = OFFENCE_AT.match(line)
        if m:
            found.add((m.group(1), int(m.group(2))))
            continue
        m = OFFENCE_FILE.match(line)
        if m:
            found.add((m.group(1), 0))
    return found


def planted(case):
    """The (file, line) pairs a planted case must make the check name."""
    expected = set()
    for folder, _, names in os.walk(case):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, case)
            with open(path, encoding='utf-8') as f:
                lines = f.read().split('\n')
            if lines[0].startswith('// fault-file:'):
                expected.add((relative, 0))
            expected |= {(relative, i + 2) for i, line in enumerate(lines) if line.strip().startswith('// fault:')}
    return expected


def judged_all(root, fixtures, into, run, refused, planted, shown):
    """Runs `run(tree)` (status and output) over the clean tree, which must pass, and over each case
    of FIXTURES/planted laid over it, which must fail with exactly `planted(case)` in
    `refused(output)`; prints how each went and gives the number of things wrong."""
    wrong = 0
    status, output = run(tree_with(root, fixtures, None, into))
    if status != 0:
        print(f'the clean tree is refused:\n{output}')
        wrong += 1
    else:
        print('the clean tree passes')
    cases = os.path.join(fixtures, 'planted')
    for name in sorted(os.listdir(cases)):
        case = os.path.join(cases, name)
        status, output = run(tree_with(root, fixtures, case, into))
        expected, found = planted(case), refused(output)
        if not expected:
            print(f'{name}: plants no fault')
            wrong += 1
        if status == 0:
            print(f'{name}: the check passes a planted fault')
            wrong += 1
        for fault in sorted(expected - found):
            print(f'{name}: {shown(fault)}: not refused')
            wrong += 1
        for fault in sorted(found - expected):
            print(f'{name}: {shown(fault)}: refused but fine')
            wrong += 1
        print(f'{name}: {len(expected & found)} planted faults refused')
    return wrong


def tree_with(root, fixtures, case, into):
    tree = os.path.join(into, 'tree')
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(os.path.join(fixtures, 'clean'), tree)
    os.makedirs(os.path.join(tree, 'tools'))
    # The `except` rows count the real tree's crossings still to go, which the small tree has none of.
    with open(os.path.join(root, 'tools', 'layers.txt'), encoding='utf-8') as table:
        rows = [row for row in table if not row.lstrip().startswith('except')]
    with open(os.path.join(tree, 'tools', 'layers.txt'), 'w', encoding='utf-8') as table:
        table.writelines(rows)
    if case:
        shutil.copytree(case, tree, dirs_exist_ok=True)
    return tree


def main(args):
    options = dict(zip(args[0:-1:2], args[1:-1:2]))
    if len(args) % 2 != 1 or set(options) != {'--cmake', '--widgets', '--root'}:
        print(__doc__.strip().split('\n\n')[1], file=sys.stderr)
        return 2
    cmake, widgets, root, fixtures = options['--cmake'], options['--widgets'], options['--root'], args[-1]
    wrong = 0
    with tempfile.TemporaryDirectory() as into:
        wrong += judged_all(root, fixtures, into, lambda tree: run_check(cmake, root, tree, widgets), refused, planted,
                            lambda fault: f'{fault[0]}:{fault[1]}')
        # Folders with no QtWidgets headers: an existing one, and none at all.
        for unseen in (fixtures, ''):
            status, output = run_check(cmake, root, tree_with(root, fixtures, None, into), unseen)
            if status == 0 or 'no Qt Widgets headers' not in output:
                print(f'Widgets folders "{unseen}" without QtWidgets headers are not refused:\n{output}')
                wrong += 1
            else:
                print(f'Widgets folders "{unseen}" without QtWidgets headers are refused')
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
