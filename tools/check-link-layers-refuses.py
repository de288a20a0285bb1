#!/usr/bin/env python3
"""The own test of the link-layer check (tools/ListLinks.cmake writing the link list at configure
time, tools/CheckLinks.cmake reading it; the CTest test link_layers), run with the real layer table
(tools/layers.txt) over a small CMake tree in a temporary folder, configured only.

Usage: check-link-layers-refuses.py --cmake CMAKE --root ROOT FIXTURES
  (ROOT: the source folder whose tools/ and tools/layers.txt are tested; FIXTURES:
  tests/link-layers-check)

FIXTURES/clean is a tree the check accepts. Each folder of FIXTURES/planted, laid over it, must make
the check fail naming exactly what its `# fault:` comments name. Last, a link
list without a library of the shared layer and a table without its `group shared` line must be
refused: the check would pass without looking."""
import importlib.util
import os
import re
import subprocess
import sys
import tempfile

# The clean tree and the real table without its `except` rows laid out, and a planted case judged,
# as the include check's own test does.
_spec = importlib.util.spec_from_file_location(
    'include_layers_refuses', os.path.join(os.path.dirname(os.path.abspath(__file__)), 'check-include-layers-refuses.py'))
_includes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_includes)
tree_with, judged_all = _includes.tree_with, _includes.judged_all

# `# fault: LIBRARY -> LINKED`, or `# fault: LIBRARY holds FOLDER` for a shared library with files
# of a folder outside the shared layer.
FAULT = re.compile(r'#\s*fault:\s*(\S+)\s*(->|holds)\s*(\S+)')
# The report's lines may be wrapped anywhere a space is: it is read with its spaces run together.
OFFENCE = re.compile(r'(\S+) \([^)]*\) links (\S+) \(|(\S+) holds files of the shared layer and of ([^:]+):')


def configure(cmake, root, tree, build):
    done = subprocess.run([cmake, '-S', tree, '-B', build, f'-DQV_ROOT={root}'], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f'the small tree does not configure:\n{done.stdout}{done.stderr}')
    return os.path.join(build, 'link-layers.txt')


def run_check(cmake, root, tree, links):
    done = subprocess.run([cmake, f'-DROOT={tree}', f'-DLINKS={links}', '-P',
                           os.path.join(root, 'tools', 'CheckLinks.cmake')], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def refused(output):
    found = set()
    for m in OFFENCE.finditer(' '.join(output.split())):
        found.add((m.group(1), '->', m.group(2)) if m.group(1) else (m.group(3), 'holds', m.group(4)))
    return found


def planted(case):
    expected = set()
    for folder, _, names in os.walk(case):
        for name in names:
            with open(os.path.join(folder, name), encoding='utf-8') as f:
                expected |= set(FAULT.findall(f.read()))
    return expected


def refuses(what, words, status, output):
    if status == 0 or words not in output:
        print(f'{what} is not refused:\n{output}')
        return 1
    print(f'{what} is refused')
    return 0


def main(args):
    options = dict(zip(args[0:-1:2], args[1:-1:2]))
    if len(args) % 2 != 1 or set(options) != {'--cmake', '--root'}:
        print(__doc__.strip().split('\n\n')[1], file=sys.stderr)
        return 2
    cmake, root, fixtures = options['--cmake'], options['--root'], args[-1]
    wrong = 0
    with tempfile.TemporaryDirectory() as into:
        build = os.path.join(into, 'build')
        wrong += judged_all(root, fixtures, into, lambda tree: run_check(cmake, root, tree, configure(cmake, root, tree, build)),
                            refused, planted, ' '.join)
        # Nothing to look at: no library of the shared layer in the list, no shared group in the table.
        tree = tree_with(root, fixtures, None, into)
        links = configure(cmake, root, tree, build)
        empty = os.path.join(into, 'empty.txt')
        open(empty, 'w').close()
        wrong += refuses('a link list without the shared layer', 'no library of the shared layer',
                         *run_check(cmake, root, tree, empty))
        table = os.path.join(tree, 'tools', 'layers.txt')
        with open(table, encoding='utf-8') as f:
            rows = [row for row in f if not row.lstrip().startswith('group shared')]
        with open(table, 'w', encoding='utf-8') as f:
            f.writelines(row.replace('@shared', '') for row in rows)
        wrong += refuses('a table without the shared group', 'no `group shared` line', *run_check(cmake, root, tree, links))
    return 1 if wrong else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
