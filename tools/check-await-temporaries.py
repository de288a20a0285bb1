#!/usr/bin/env python3
"""Refuses `co_await` expressions that build a temporary.

GCC 12 destroys a temporary made inside a `co_await` expression twice (a QString an argument
builds, a braced list, a lambda, the object a chained call is made on), and a temporary given to
a coroutine's by-value parameter. Such a double destruction corrupts the heap long after the
wait, far from its cause. The awaited expression may therefore be only:

    name                         co_await task;   co_await *state;
    std::move(name)              co_await std::move(task);
    name(arguments)              co_await self->load(path, 3);

where a name is a path of identifiers (`a`, `a.b`, `a->b`, `a::b`, template arguments allowed)
and each argument is a name, `&name`, `*name`, `std::move(name)`, `this`, or a number, character,
`true`, `false` or `nullptr`. Anything else is to be named before the await:

    const QString title = t.t(QStringLiteral("run"));
    const bool yes = co_await ask(title);

A `co_return` may not name an object that outlives the coroutine, a member (`_name`,
`this->name`) or a pointee (`a->b`, `*a->b`, `it->second`): QCoro's promise takes a non-const
lvalue by forwarding reference and moves from it, leaving a member, a cache entry or a result that
other waiters read emptied. Copy it into a local first:

    auto kept = pending->listing;
    co_return kept;

Usage: check-await-temporaries.py FOLDER...  (prints each fault; exit status 1 when any)
       check-await-temporaries.py --expect-faults FOLDER...  (the check's own test: a fault is
       expected on the line after each `// fault:` comment and on no other line)
"""
import os
import re
import sys

from planted_faults import expect_faults

SUFFIXES = ('.cpp', '.h', '.hpp', '.cc')
TOKEN = re.compile(r'''
    (?P<space>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?[0-9](?:[0-9a-zA-Z_.']|[eEpP][+-])*)
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>::|->\*?|\.\.\.|<<=|>>=|[-+*/%&|^!=<>]=|&&|\|\||\+\+|--|<=>|[-+*/%&|^!~=<>?:;,.()\[\]{}#])
''', re.VERBOSE | re.DOTALL)


def tokens(text):
    """(kind, text, line) of each token; comments and preprocessor lines are left out."""
    out = []
    pos, line, line_start = 0, 1, True
    while pos < len(text):
        if line_start:
            m = DIRECTIVE.match(text, pos)
            if m:
                line += m.group(0).count('\n')
                pos = m.end()
                continue
        m = TOKEN.match(text, pos)
        if not m:
            out.append(('punct', text[pos], line, pos))
            pos += 1
            line_start = False
            continue
        kind = m.lastgroup if m.lastgroup != 'delim' else 'raw'
        if m.group('raw') is not None:
            kind = 'raw'
        value = m.group(0)
        if kind not in ('space', 'comment'):
            out.append(('string' if kind == 'raw' else kind, value, line, m.start()))
            line_start = False
        newlines = value.count('\n')
        if newlines:
            line += newlines
            if kind in ('space', 'comment'):
                line_start = value.rstrip(' \t').endswith('\n') or kind == 'space' and '\n' in value
        pos = m.end()
    return out


DIRECTIVE = re.compile(r'[ \t]*#(?:[^\n\\]|\\\n|\\.)*')
OPEN = {'(': ')', '[': ']', '{': '}'}
CLOSE = set(OPEN.values())


def skip_group(toks, i):
    """The index after the bracketed group opening at toks[i]."""
    depth = 0
    while i < len(toks):
        if toks[i][1] in OPEN:
            depth += 1
        elif toks[i][1] in CLOSE:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return i


def operand(toks, start):
    """The tokens of the unary expression a co_await at toks[start - 1] awaits."""
    i = start
    while i < len(toks) and toks[i][1] in ('*', '&', '!', '-', '~', 'co_await'):
        i += 1
    if i >= len(toks):
        return toks[start:i]
    if toks[i][1] in OPEN:
        i = skip_group(toks, i)
        if toks[i - 1][1] == ']':  # a lambda: its parameters, specifiers and body
            while i < len(toks) and toks[i][1] not in ('{', ';'):
                i = skip_group(toks, i) if toks[i][1] in OPEN else i + 1
            if i < len(toks) and toks[i][1] == '{':
                i = skip_group(toks, i)
    elif toks[i][0] in ('string', 'char', 'number'):
        i += 1
    else:
        end = path_end(toks, i)
        i = end if end > i else i + 1
    while i < len(toks):
        v = toks[i][1]
        if v in ('(', '['):
            i = skip_group(toks, i)
        elif v in ('.', '->') and i + 1 < len(toks):
            end = path_end(toks, i + 1)
            i = end if end > i + 1 else i + 2
        elif v in ('++', '--'):
            i += 1
        else:
            break
    return toks[start:i]


def path_end(toks, i):
    """The index after a path of names starting at i, or i when none starts there."""
    j = i
    if j < len(toks) and toks[j][1] == '::':
        j += 1
    if j >= len(toks) or toks[j][0] != 'ident' or toks[j][1] in ('co_await', 'new', 'sizeof'):
        return i
    while True:
        j += 1
        if j < len(toks) and toks[j][1] == '<':
            # Template arguments made of names, numbers and declarators only.
            depth, k = 0, j
            while k < len(toks):
                v = toks[k][1]
                if v == '<':
                    depth += 1
                elif v == '>':
                    depth -= 1
                    if depth == 0:
                        break
                elif v == '>>':
                    depth -= 2
                    if depth <= 0:
                        break
                elif not (toks[k][0] in ('ident', 'number') or v in ('::', ',', '*', '&', 'const')):
                    break
                k += 1
            if k < len(toks) and depth <= 0 and toks[k][1] in ('>', '>>'):
                j = k + 1
        if j + 1 < len(toks) and toks[j][1] in ('::', '.', '->') and toks[j + 1][0] == 'ident':
            j += 1
            continue
        return j


def is_path(toks):
    return bool(toks) and path_end(toks, 0) == len(toks)


def is_moved_name(toks):
    return (len(toks) >= 4 and [t[1] for t in toks[:4]] == ['std', '::', 'move', '(']
            and toks[-1][1] == ')' and is_path(toks[4:-1]))


SCALAR_TYPES = {'bool', 'int', 'unsigned', 'double', 'size_t', 'qsizetype', 'qint64', 'quint64', 'int64_t',
                'uint64_t', 'int32_t', 'uint32_t', 'uint16_t', 'uint8_t'}
COMPARISONS = {'==', '!=', '<', '>', '<=', '>=', '&&', '||', '-', '+'}


def scalar_cast(toks):
    """`int(x)`, `std::chrono::milliseconds(x)`: a value of a type with nothing to destroy."""
    end = path_end(toks, 0)
    if end == 0 or end >= len(toks) or toks[end][1] != '(' or skip_group(toks, end) != len(toks):
        return False
    names = [t[1] for t in toks[:end]]
    if not (names[-1] in SCALAR_TYPES or names[:3] == ['std', '::', 'chrono']):
        return False
    inner = split_arguments(toks[end + 1:-1])
    return len(inner) == 1 and simple_argument(inner[0])


def compared(toks):
    """An operand of a comparison: a plain argument, or a text literal compared with."""
    if len(toks) == 1 and toks[0][0] == 'string':
        return True
    if (len(toks) == 4 and toks[0][1] in ('QLatin1String', 'QLatin1StringView', 'QLatin1Char') and
            toks[1][1] == '(' and toks[2][0] in ('string', 'char') and toks[3][1] == ')'):
        return True  # nothing to destroy
    return simple_argument(toks)


def simple_argument(toks):
    """Whether an argument names what it passes (or passes a plain value) rather than building one."""
    if not toks:
        return False
    if len(toks) == 1 and (toks[0][0] in ('number', 'char') or toks[0][1] in ('true', 'false', 'nullptr', 'this')):
        return True
    if toks[0][1] in ('!', '-') and len(toks) > 1:
        return simple_argument(toks[1:])
    # A comparison or arithmetic of plain operands is a number or a truth value.
    depth = 0
    for k, t in enumerate(toks):
        if t[1] in OPEN:
            depth += 1
        elif t[1] in CLOSE:
            depth -= 1
        elif depth == 0 and k > 0 and t[1] in COMPARISONS:
            return compared(toks[:k]) and compared(toks[k + 1:])
    if toks[0][1] in ('&', '*'):
        toks = toks[1:]
    if toks and toks[0][1] == 'this' and len(toks) > 2 and toks[1][1] == '->':
        toks = toks[2:]
    # An element of a named container: `paths[i]`.
    if len(toks) >= 4 and toks[-1][1] == ']':
        open_at = next((k for k in range(len(toks) - 1, -1, -1) if toks[k][1] == '[' and
                        skip_group(toks, k) == len(toks)), None)
        if open_at and is_path(toks[:open_at]) and simple_argument(toks[open_at + 1:-1]):
            return True
    return is_path(toks) or is_moved_name(toks) or is_getter(toks) or scalar_cast(toks)


def is_getter(toks):
    """A chain of names and calls of no arguments (`a.b()`, `X::instance().y()`): getters."""
    i = 0
    while True:
        end = path_end(toks, i)
        if end == i:
            return False
        if end + 1 < len(toks) and toks[end][1] == '(' and toks[end + 1][1] == ')':
            end += 2
        if end == len(toks):
            return True
        if toks[end][1] not in ('.', '->'):
            return False
        i = end + 1


def chain_of_named_calls(toks):
    """Names and calls whose arguments are all plain: `a.b(c).d()`, `hook()`."""
    i = 0
    while i < len(toks):
        end = path_end(toks, i)
        if end == i:
            return False
        while end < len(toks) and toks[end][1] == '(':
            close = skip_group(toks, end)
            if not all(simple_argument(a) for a in split_arguments(toks[end + 1:close - 1])):
                return False
            end = close
        if end == len(toks):
            return True
        if toks[end][1] not in ('.', '->'):
            return False
        i = end + 1
    return False


def split_arguments(toks):
    """The arguments between a call's parentheses (toks excludes them)."""
    args, current, depth = [], [], 0
    for t in toks:
        if t[1] in OPEN:
            depth += 1
        elif t[1] in CLOSE:
            depth -= 1
        if depth == 0 and t[1] == ',':
            args.append(current)
            current = []
        else:
            current.append(t)
    if current or args:
        args.append(current)
    return args


def fault(toks):
    """Why the awaited expression builds a temporary, or None."""
    if toks and toks[0][1] == '*':
        toks = toks[1:]
    if toks and toks[0][1] == 'this' and len(toks) > 2 and toks[1][1] == '->':
        toks = toks[2:]
    if is_path(toks) or is_moved_name(toks):
        return None
    end = path_end(toks, 0)
    if end == 0:
        return 'awaits an expression, not a named task or a call', None
    if end >= len(toks) or toks[end][1] != '(' or toks[-1][1] != ')':
        return 'awaits the result of an expression (a chained call or an operator)', None
    # A chained call is made on what a call of named arguments gives (a hook, a reference, a
    # handle): `history(page).clear(id)`, `openFile()(path)`. `Channel(m, QStringLiteral("x")).f()`
    # builds its temporaries in the chain.
    last = len(toks) - 1
    depth = 0
    for k in range(last, -1, -1):
        if toks[k][1] in CLOSE:
            depth += 1
        elif toks[k][1] in OPEN:
            depth -= 1
            if depth == 0:
                break
    if k != end:
        head = toks[:k]
        while head and (head[-1][0] == 'ident' or head[-1][1] == '::'):
            head = head[:-1]
        if head and head[-1][1] in ('.', '->'):
            head = head[:-1]
        if not chain_of_named_calls(head):
            return 'awaits a call made on a temporary (a chained call)', None
        end = k
    for arg in split_arguments(toks[end + 1:-1]):
        if not simple_argument(arg):
            return 'an argument builds a temporary: ' + ' '.join(t[1] for t in arg), arg
    return None


def check_file(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        toks = tokens(f.read())
    return faults_in(toks)


def returned(toks, start):
    """The tokens a co_return at toks[start - 1] returns, up to its `;`."""
    depth, i = 0, start
    while i < len(toks):
        value = toks[i][1]
        if value in ('(', '[', '{'):
            depth += 1
        elif value in (')', ']', '}'):
            depth -= 1
        elif value == ';' and depth == 0:
            break
        i += 1
    return toks[start:i]


def returns_kept_object(toks):
    """A co_return of an object that outlives the coroutine: a member (`_name`, `this->name`) or
    what a pointer or iterator points at (`a->b`, `*a->b`). QCoro's promise takes a non-const
    lvalue by forwarding reference and moves from it, so the object is left emptied."""
    if toks[:1] and toks[0][1] == '*':
        toks = toks[1:]
    if not toks or not is_path(toks):
        return False
    first = toks[0][1]
    return first == 'this' or (first.startswith('_') and not first.startswith('__')) or \
        any(value == '->' for _, value, _, _ in toks)


def faults_in(toks):
    faults = []
    for i, (kind, value, line, _) in enumerate(toks):
        if kind != 'ident' or value not in ('co_await', 'co_return'):
            continue
        if value == 'co_return':
            if returns_kept_object(returned(toks, i + 1)):
                faults.append((line, 'returns a member or a pointee, which QCoro moves from: return a copy',
                               None, i))
            continue
        found = fault(operand(toks, i + 1))
        if found:
            faults.append((line, found[0], found[1], i))
    return faults


def main(folders):
    if folders[:1] == ['--expect-faults']:
        return expect_faults(folders[1:], lambda path: {line: why for line, why, _, _ in check_file(path)})
    if not folders:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    found, files = 0, 0
    for folder in folders:
        if not os.path.isdir(folder):
            print(f'{folder} is no folder', file=sys.stderr)
            return 2
        for root, dirs, names in os.walk(folder):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, name)
                files += 1
                for line, why, _, _ in check_file(path):
                    print(f'{path}:{line}: {why if why.startswith("returns") else "co_await " + why}')
                    found += 1
    if found:
        print(f'{found} awaited expressions build a temporary (GCC 12 destroys such temporaries twice; name them '
              'before the co_await) or returned objects would be moved from (copy them first)', file=sys.stderr)
        return 1
    print(f'{files} files: every awaited expression is a named task or a call with named arguments')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
