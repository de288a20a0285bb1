#!/usr/bin/env python3
"""Checks the hand-written text tables (the *Texts.cpp files and every other l10n::TextRow table)
as l10n/gen's are checked by construction.

A table row is {"key", "en", "es", "fr", "it"}, or l10n::rowOf("key", l10n::shared::name) for a
text of the [Shared] table of l10n/texts: every row has a text in all four languages, the
same "{name}" placeholders in each, and a key once per table; a table kept as one map per
language has the same keys in every language. A struct of texts (a `...Texts` struct whose
members are QString fields alone, filled once per language by a function such as english() or
a variable such as `en`, positionally or by designated fields) is checked the same way: four
languages, each field given a text in each, the same "{name}" and "%1" placeholders in each; the
compiler sees to it that the fields code reads exist. So is an array of one row per language
whose first field is the language's code ({"en", "text", ...}). A literal key that code looks up (t("key"),
t(QStringLiteral("key")), count("key") for the ".one"/".other" forms) must be a key of a table
the file can see: one whose header it includes, itself or through the project headers it
includes. Keys built at run time are not checked here; their tables' own tests cover them.

An English text of 12 or more characters is written in one table only: the tables are the
TextRow tables (one per file), the structs of texts and each table of l10n/texts/en.txt. A text that several tables
show goes into the [Shared] table once, with its translations, and the tables show it by its
name. A text is not picked by comparing the language in code.

Usage: check_tables.py [ROOT]   exit 1 and one line per fault when a check fails
"""

import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
FOLDERS = ['app', 'mobile', 'tablet', 'data', 'terminal', 'assist', 'l10n']
PLACEHOLDER = re.compile(r'\{([A-Za-z_][A-Za-z0-9_]*)\}')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# A lookup by a literal key: .t("k"  .t(QStringLiteral("k")  .count("k"  (also u8 and Latin-1 forms)
LOOKUP = re.compile(r'\.(t|count|has|hasIn)\(\s*(?:[A-Za-z_]+\s*,\s*)?(?:QStringLiteral\(|QLatin1String\(|QString::fromLatin1\(|QString::fromUtf8\()?\s*"([A-Za-z][A-Za-z0-9_.]*)"')


def strip_comments(text):
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def unescape(s):
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t'}.get(m.group(1), m.group(1)), s)


def groups(body):
    """The top-level {...} groups of an initializer body, each as its text."""
    out, depth, start, i = [], 0, None, 0
    while i < len(body):
        c = body[i]
        if c == '"':
            j = i + 1
            while body[j] != '"':
                j += 2 if body[j] == '\\' else 1
            i = j + 1
            continue
        if c == '{':
            if depth == 0:
                start = i + 1
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                out.append(body[start:i])
        i += 1
    return out


def fields(group):
    """The comma-separated fields of a row: each the concatenation of its literals, or None."""
    out, current, has, i = [], '', False, 0
    while i < len(group):
        c = group[i]
        if c == '"':
            m = LITERAL.match(group, i)
            current += unescape(m.group(1))
            has = True
            i = m.end()
            continue
        if c == ',':
            out.append(current if has else None)
            current, has = '', False
        i += 1
    if has or current:
        out.append(current if has else None)
    return out


def initializer(text, at):
    """The body of the brace initializer that starts at or after position at."""
    start = text.index('{', at)
    depth, i = 0, start
    while True:
        c = text[i]
        if c == '"':
            m = LITERAL.match(text, i)
            i = m.end()
            continue
        if c == '{':
            depth += 1
        elif c == '}':
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
        i += 1


SHARED_ROW = re.compile(r'(?:l10n::)?rowOf\(\s*"([^"]+)"\s*,\s*(?:l10n::)?shared::(\w+)\s*\)$')
# An English text this short ("Cancel", "Name") may mean other things in other places.
ONCE_FROM = 12
# The same English with other meanings: the words that follow it agree with a noun that differs.
OTHER_MEANINGS = {
    'Not verified': 'a key (feminine in Spanish and Italian) or a sender',
    'Include in typing to all': 'all sessions or all panes',
    'Leave out of typing to all': 'all sessions or all panes',
    'Typing to all': 'all sessions or all panes',
    'Saved on this device with the recording. Swipe to delete.': 'the bookmarks, or one comment',
    '{n} selected': 'files, sessions or servers',
    'Port on this computer': "a serial port, or the port a tunnel listens on (the phone rewords the latter's)",
}


def read_shared(root):
    """{name: (en, es, fr, it)} of the [Shared] table of l10n/texts."""
    shared = {}
    for language in ['en', 'es', 'fr', 'it']:
        path = os.path.join(root, 'l10n', 'texts', language + '.txt')
        if not os.path.exists(path):
            continue
        table = None
        with open(path, encoding='utf-8') as f:
            for line in f:
                line = line.rstrip('\n')
                m = re.match(r'^\[(\w+)\]$', line)
                if m:
                    table = m.group(1)
                    continue
                key, sep, value = line.partition(' = ')
                if sep and table == 'Shared' and not line.startswith('#'):
                    shared.setdefault(key, {})[language] = value
    return {k: tuple(v.get(language) for language in ['en', 'es', 'fr', 'it']) for k, v in shared.items()}


SHARED = {}
# {English: [table]} of every table row written out
ENGLISH = {}


def table_rows(body):
    """The rows of a TextRow table: each its fields, or None when it is no row of either form."""
    for entry in entries(body):
        entry = entry.strip()
        if entry.startswith('{') and entry.endswith('}'):
            yield entry[1:-1].strip(), fields(entry[1:-1])
            continue
        m = SHARED_ROW.match(entry)
        if m and m.group(2) in SHARED:
            yield entry, [m.group(1)] + list(SHARED[m.group(2)]) + [m.group(2)]
        elif m:
            yield entry, ['shared:' + m.group(2)]
        else:
            yield entry, None


def read_tables(path, text, faults):
    """Keys of the tables a *Texts.cpp defines."""
    keys = set()
    rel = os.path.relpath(path, ROOT)
    for m in re.finditer(r'TextRow\s+\w+\s*\[\s*\]\s*=', text):
        seen = set()
        for row, f in table_rows(initializer(text, m.end())):
            if f and f[0].startswith('shared:'):
                faults.append('%s: no shared text "%s" in the [Shared] table of l10n/texts' % (rel, f[0][7:]))
                continue
            shared = f.pop() if f and len(f) == 6 else None
            key = f[0] if f else None
            if key is None or len(f) != 5:
                faults.append('%s: a row that is not {key, en, es, fr, it}: {%s}' % (rel, row.strip()[:60]))
                continue
            if key in seen:
                faults.append('%s: key "%s" twice in one table' % (rel, key))
            seen.add(key)
            keys.add(key)
            texts = f[1:]
            if not shared and texts[0] and len(texts[0]) >= ONCE_FROM:
                ENGLISH.setdefault(texts[0], []).append(rel)
            for language, t in zip(['en', 'es', 'fr', 'it'], texts):
                if not t or not t.strip():
                    faults.append('%s: "%s" has no %s text' % (rel, key, language))
            names = [set(PLACEHOLDER.findall(t or '')) for t in texts]
            if any(n != names[0] for n in names[1:]):
                shown = '; '.join('%s: %s' % (language, ', '.join(sorted(n)) or '-')
                                  for language, n in zip(['en', 'es', 'fr', 'it'], names))
                faults.append('%s: "%s" has other placeholders in some language (%s)' % (rel, key, shown))
    # Tables kept as one map per language: {QStringLiteral("en"), {{"k", "text"}, ...}}, ...
    for m in re.finditer(r'std::map<QString,\s*\w+>\s*all\s*=', text):
        per = {}
        for lang_group in groups(initializer(text, m.end())):
            lang = LITERAL.search(lang_group).group(1)
            ks = [fields(g)[0] for g in groups(initializer(lang_group, 0)) if fields(g)]
            per[lang] = set(ks)
        if set(per) != {'en', 'es', 'fr', 'it'}:
            faults.append('%s: languages %s instead of en, es, fr, it' % (rel, sorted(per)))
        every = set().union(*per.values()) if per else set()
        for lang, ks in sorted(per.items()):
            for k in sorted(every - ks):
                faults.append('%s: "%s" has no %s text' % (rel, k, lang))
        keys |= every
    return keys


STRUCT = re.compile(r'\bstruct\s+(\w+Texts)\s*\{')
LANGUAGES = {'en': 'en', 'english': 'en', 'es': 'es', 'spanish': 'es', 'fr': 'fr', 'french': 'fr',
             'it': 'it', 'italian': 'it'}
STRUCT_PLACEHOLDER = re.compile(r'\{([A-Za-z_][A-Za-z0-9_]*)\}|%(\d)')


def entries(body):
    """The top-level comma-separated entries of an initializer body."""
    out, depth, start, i = [], 0, 0, 0
    while i < len(body):
        c = body[i]
        if c == '"':
            i = LITERAL.match(body, i).end()
            continue
        if c in '({[':
            depth += 1
        elif c in ')}]':
            depth -= 1
        elif c == ',' and depth == 0:
            out.append(body[start:i])
            start = i + 1
        i += 1
    if body[start:].strip():
        out.append(body[start:])
    return out


def struct_tables(sources):
    """{struct name: (file, fields)} for each struct of texts: QString fields alone."""
    found = {}
    for rel, text in sources.items():
        for m in STRUCT.finditer(text):
            body = initializer(text, m.end() - 1)
            # The bodies of functions defined in the struct.
            while True:
                inner = re.search(r'\{[^{}]*\}', body)
                if not inner:
                    break
                body = body[:inner.start()] + ';' + body[inner.end():]
            names, plain = [], True
            for statement in body.split(';'):
                statement = statement.strip()
                if not statement or '(' in statement or statement.startswith(('static', 'using', 'enum')):
                    continue  # functions and what is not a field
                field = re.fullmatch(r'QString\s+([A-Za-z_]\w*(?:\s*,\s*[A-Za-z_]\w*)*)', statement)
                if not field:
                    plain = False
                    break
                names += [n.strip() for n in field.group(1).split(',')]
            if plain and len(names) > 1:
                found[m.group(1)] = (rel, names)
    return found


def check_structs(sources, faults):
    for name, (where, names) in sorted(struct_tables(sources).items()):
        languages = {}
        form = re.compile(r'\b%s\s+(\w+)\s*(?:\(\s*\)\s*\{\s*return\s*(?:%s\s*)?)?\{' % (name, name))
        # Filled where the struct is defined, or in the source file of its header.
        places = [where] + ([where[:-2] + '.cpp'] if where.endswith('.h') else [])
        for rel in places:
            text = sources.get(rel, '')
            for m in form.finditer(text):
                language = LANGUAGES.get(m.group(1).lower())
                if not language:
                    continue
                given = {}
                values = entries(initializer(text, m.end() - 1))
                for k, entry in enumerate(values):
                    designated = re.match(r'\s*\.(\w+)\s*=', entry)
                    field = designated.group(1) if designated else names[k] if k < len(names) else None
                    if field is None:
                        faults.append('%s: %s %s gives more texts than the struct has fields' % (rel, name, language))
                        break
                    literals = LITERAL.findall(entry)
                    given[field] = ''.join(unescape(t) for t in literals) if literals else None
                languages[language] = (rel, given)
        if not languages:
            continue
        if 'en' in languages:
            rel, given = languages['en']
            for text in given.values():
                if text and len(text) >= ONCE_FROM:
                    ENGLISH.setdefault(text, []).append('%s (%s)' % (rel, name))
        for language in ['en', 'es', 'fr', 'it']:
            if language not in languages:
                faults.append('%s: %s has no %s texts' % (where, name, language))
        for field in names:
            texts = {}
            for language, (rel, given) in sorted(languages.items()):
                text = given.get(field)
                if not text or not text.strip():
                    faults.append('%s: %s.%s has no %s text' % (rel, name, field, language))
                else:
                    texts[language] = set(STRUCT_PLACEHOLDER.findall(text))
            if len(set(frozenset(p) for p in texts.values())) > 1:
                shown = '; '.join('%s: %s' % (language, ', '.join(sorted(a or '%' + b for a, b in p)) or '-')
                                  for language, p in sorted(texts.items()))
                faults.append('%s: %s.%s has other placeholders in some language (%s)' % (where, name, field, shown))


LANGUAGE_ROWS = re.compile(r'\b(\w+)\s+(\w+)\s*\[\s*\]\s*=\s*\{')


def check_language_rows(rel, text, faults):
    """Arrays of one row per language, the row's first field its code: {"en", "text", ...}."""
    for m in LANGUAGE_ROWS.finditer(text):
        if m.group(1) == 'TextRow':
            continue
        rows = [fields(g) for g in groups(initializer(text, m.end() - 1))]
        if not rows or any(not r or r[0] not in ('en', 'es', 'fr', 'it') for r in rows):
            continue
        name = m.group(2)
        by = {r[0]: r[1:] for r in rows}
        for language in ['en', 'es', 'fr', 'it']:
            if language not in by:
                faults.append('%s: %s has no %s row' % (rel, name, language))
        if len({len(r) for r in by.values()}) > 1:
            faults.append('%s: the rows of %s have different numbers of fields' % (rel, name))
            continue
        for k in range(len(rows[0]) - 1):
            texts = {language: r[k] for language, r in by.items()}
            if all(t is None for t in texts.values()):
                continue  # a field that is no text (a flag)
            for language, t in sorted(texts.items()):
                if not t or not t.strip():
                    faults.append('%s: %s field %d has no %s text' % (rel, name, k + 1, language))
            names = {language: frozenset(STRUCT_PLACEHOLDER.findall(t or '')) for language, t in texts.items()}
            if len(set(names.values())) > 1:
                shown = '; '.join('%s: %s' % (language, ', '.join(sorted(a or '%' + b for a, b in p)) or '-')
                                  for language, p in sorted(names.items()))
                faults.append('%s: %s field %d has other placeholders in some language (%s)' % (rel, name, k + 1, shown))


def check_once(faults):
    """Each English text of ONCE_FROM or more characters in one table only."""
    english = os.path.join(ROOT, 'l10n', 'texts', 'en.txt')
    if os.path.exists(english):
        table = None
        with open(english, encoding='utf-8') as f:
            for line in f:
                line = line.rstrip('\n')
                m = re.match(r'^\[(\w+)\]$', line)
                if m:
                    table = m.group(1)
                    continue
                key, sep, text = line.partition(' = ')
                if not sep or line.startswith('#') or text.startswith('@') or len(text) < ONCE_FROM:
                    continue
                ENGLISH.setdefault(text, []).append('l10n/texts/en.txt [%s]' % table)
    for text, where in sorted(ENGLISH.items()):
        tables = sorted(set(where))
        if len(tables) > 1 and text not in OTHER_MEANINGS:
            faults.append('"%s" is written in %d tables: %s (put it once in the [Shared] table of l10n/texts)'
                          % (text, len(tables), ', '.join(tables)))


# A text chosen by comparing the language in code ("if (language == "fr") return "…"") is a table
# nobody checks: it belongs in a TextRow table. Files that pick a format by language, not a text
# (a locale tag, a unit, a date pattern, the language's own name in a model's prompt), are listed
# with what they pick.
PICKED = re.compile(r'\b\w+\s*==\s*(?:QLatin1String|QStringLiteral|u)?\(?"(?:en|es|fr|it)"\)?\)?\s*'
                    r'(?:\)\s*return|\?)\s*(?:QStringLiteral|QString::fromUtf8|QLatin1String)\("([^"]*)"')
# A chain on flags of the language (es ? "…" : fr ? "…" : …) and a call with a text in each of the four
# languages (pick("Open", "Abrir", "Ouvrir", "Apri")) are the same.
CHAINED = re.compile(r'\b(?:es|fr|it)\s*\?\s*(?:QStringLiteral\(|QString::fromUtf8\()?"([^"]*)"')
FOUR = re.compile(r'\b(\w+)\(\s*(?:[\w.>-]+\s*,\s*)?' + r'\s*,\s*'.join([r'"((?:[^"\\]|\\.)*)"(?:\s*"(?:[^"\\]|\\.)*")*'] * 4)
                  + r'\s*\)')
FORMATS = {
    'app/agents/service/Dictation.cpp': "the recogniser's locale tag",
    'app/recordings/views/RecordingFormats.cpp': 'the unit of a size',
    'assist/ModelText.cpp': "the answer's language named in the model's prompt",
    'app/teams/JoinTeam.cpp': "the account page's address",
    'data/editor/EditorFlow.cpp': 'a date pattern',
    'mobile/account/PhoneAccountDevices.cpp': 'a date pattern',
    'mobile/files/browse/FolderListing.cpp': 'a date pattern',
}


def check_picked(sources, faults):
    for rel, text in sorted(sources.items()):
        if rel.startswith('l10n/') or rel in FORMATS:
            continue
        picked = [(m, m.group(1)) for m in PICKED.finditer(text)] + [(m, m.group(1)) for m in CHAINED.finditer(text)]
        picked += [(m, m.group(2)) for m in FOUR.finditer(text) if m.group(1) != 'rowOf']
        for m, shown in picked:
            if re.search(r'[A-Za-z]{2}', shown):
                line = text.count('\n', 0, m.start()) + 1
                faults.append('%s:%d: a text picked by language in code ("%s"): put it in a TextRow table'
                              % (rel, line, shown))


def main():
    faults = []
    sources, tables = {}, {}
    SHARED.update(read_shared(ROOT))
    for folder in FOLDERS:
        for dirpath, _, names in os.walk(os.path.join(ROOT, folder)):
            for name in names:
                if name.endswith(('.cpp', '.h')):
                    path = os.path.join(dirpath, name)
                    with open(path, encoding='utf-8') as f:
                        sources[os.path.relpath(path, ROOT)] = strip_comments(f.read())
    for rel, text in sources.items():
        if rel.endswith('.cpp') and not rel.startswith('l10n/gen/'):
            keys = read_tables(os.path.join(ROOT, rel), text, faults)
            check_language_rows(rel, text, faults)
            if keys:
                tables[rel] = keys
                tables[rel[:-4] + '.h'] = keys
    # The generated tables are checked by their generator; their keys count as seen here.
    generated = set()
    english = os.path.join(ROOT, 'l10n', 'texts', 'en.txt')
    with open(english, encoding='utf-8') if os.path.exists(english) else open(os.devnull) as f:
        for line in f:
            key, sep, _ = line.partition(' = ')
            if sep and not line.startswith('#'):
                generated |= {key, key.rsplit('.', 1)[0]}
    tables['l10n/gen/Texts.h'] = generated
    includes = {rel: INCLUDE.findall(text) for rel, text in sources.items()}

    def visible(rel):
        seen, todo = set(), [rel]
        own = rel[:-4] + '.h' if rel.endswith('.cpp') else None
        if own in sources:
            todo.append(own)
        while todo:
            r = todo.pop()
            if r in seen:
                continue
            seen.add(r)
            todo.extend(i for i in includes.get(r, []) if i in sources)
        return [tables[r] for r in seen if r in tables]

    for rel, text in sorted(sources.items()):
        found = visible(rel)
        if not found:
            continue
        known = set().union(*found)
        for m in LOOKUP.finditer(text):
            call, key = m.group(1), m.group(2)
            if key.endswith('.') or text[m.end():m.end() + 1] != '"' and not re.match(r'"\s*\)?\s*[,)]', text[m.end() - 1:]):
                continue  # a key built at run time ("group." + name)
            wanted = [key + '.one', key + '.other'] if call == 'count' else [key]
            if not any(w in known for w in wanted):
                line = text.count('\n', 0, m.start()) + 1
                faults.append('%s:%d: key "%s" is in none of the tables this file sees' % (rel, line, key))
    check_structs(sources, faults)
    check_picked(sources, faults)
    check_once(faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
