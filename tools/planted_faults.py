"""The own test of a source check (tools/check-*.py --expect-faults): in files planted with
faults, the check refuses exactly the line after each `// fault:` comment and no other line."""
import os

SUFFIXES = ('.cpp', '.h', '.hpp', '.cc')


def source_files(folders):
    """Every C++ file below the folders, in a stable order."""
    for folder in folders:
        for root, dirs, names in os.walk(folder):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SUFFIXES):
                    yield os.path.join(root, name)


def expect_faults(folders, refused):
    """Exit status 1 unless `refused(path)` ({line: why}) names exactly the planted lines."""
    wrong = 0
    for path in source_files(folders):
        with open(path, encoding='utf-8') as f:
            lines = f.read().split('\n')
        expected = {i + 2 for i, line in enumerate(lines) if line.strip().startswith('// fault:')}
        found = refused(path)
        for line in sorted(expected - set(found)):
            print(f'{path}:{line}: not refused: {lines[line - 1].strip()}')
            wrong += 1
        for line in sorted(set(found) - expected):
            print(f'{path}:{line}: refused but fine: {found[line]}')
            wrong += 1
        print(f'{path}: {len(expected & set(found))} planted faults refused, '
              f'{len(set(found) - expected)} other lines refused')
    return 1 if wrong else 0
