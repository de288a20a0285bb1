#include "data/editor/Syntax.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace editor {

namespace {

using QRE = QRegularExpression;

const QRE &numberRe()
{
    static const QRE re(QStringLiteral(R"(-?\b\d+(?:\.\d+)*(?:[kKmMgG%sx]|ms)?\b)"));
    return re;
}
const QRE &wordRe()
{
    static const QRE re(QStringLiteral(R"([A-Za-z_][A-Za-z0-9_\-]*)"));
    return re;
}
const QRE &variableRe()
{
    static const QRE re(QStringLiteral(R"(\$(?:\{[^}\n]*\}|[A-Za-z_][A-Za-z0-9_]*|[0-9#?@*$!-]))"));
    return re;
}
const QRE &dockerKeyRe()
{
    static const QRE re(QStringLiteral(R"(^(\s*)([A-Za-z]+)\b)"));
    return re;
}
const QRE &nginxKeyRe()
{
    static const QRE re(QStringLiteral(R"(^(\s*)([a-z_][a-z0-9_]*)\b)"));
    return re;
}
const QRE &envKeyRe()
{
    static const QRE re(QStringLiteral(R"(^(\s*(?:export\s+)?)([A-Za-z_][A-Za-z0-9_]*)=)"));
    return re;
}
const QRE &iniKeyRe()
{
    static const QRE re(QStringLiteral(R"(^(\s*)([^=:#;\[\s][^=:#;]*?)\s*[=:])"));
    return re;
}
const QRE &yamlKeyRe()
{
    static const QRE re(QStringLiteral(R"(^(\s*(?:-\s+)?)((?:"[^"]*"|'[^']*'|[^\s:#'"][^:#]*?))\s*:(?=\s|$))"));
    return re;
}
const QRE &sectionRe()
{
    static const QRE re(QStringLiteral(R"(^\s*\[[^\]]*\]\s*$)"));
    return re;
}
const QRE &shebangShellRe()
{
    static const QRE re(QStringLiteral(R"(\b(ba|z|k)?sh\b)"));
    return re;
}

QSet<QString> wordSet(const char *words)
{
    QSet<QString> set;
    for (const QString &word : QString::fromLatin1(words).split(QLatin1Char(' '), Qt::SkipEmptyParts)) set.insert(word);
    return set;
}

const QSet<QString> &keywordsOf(Lang lang)
{
    static const QSet<QString> none;
    static const QSet<QString> shell = wordSet(
        "if then else elif fi for while until do done case esac in function return local export readonly unset exit "
        "break continue source alias set shift trap eval exec");
    static const QSet<QString> python = wordSet(
        "def class return if elif else for while in not and or is import from as with try except finally raise pass "
        "break continue lambda yield global nonlocal assert del async await True False None self");
    static const QSet<QString> javascript = wordSet(
        "const let var function return if else for while do switch case default break continue new class extends "
        "import export from as try catch finally throw async await typeof instanceof in of this null undefined true "
        "false interface type enum public private readonly static yield");
    static const QSet<QString> yaml = wordSet("true false yes no on off null");
    static const QSet<QString> json = wordSet("true false null");
    static const QSet<QString> ini = wordSet("true false yes no on off");
    static const QSet<QString> nginx = wordSet("on off if return location server upstream http events include");
    static const QSet<QString> dockerfile = wordSet(
        "FROM RUN CMD LABEL EXPOSE ENV ADD COPY ENTRYPOINT VOLUME USER WORKDIR ARG ONBUILD STOPSIGNAL "
        "HEALTHCHECK SHELL AS MAINTAINER");
    switch (lang) {
    case Lang::shell:
        return shell;
    case Lang::python:
        return python;
    case Lang::javascript:
        return javascript;
    case Lang::yaml:
        return yaml;
    case Lang::json:
        return json;
    case Lang::ini:
        return ini;
    case Lang::nginx:
        return nginx;
    case Lang::dockerfile:
        return dockerfile;
    case Lang::plain:
    case Lang::env:
        break;
    }
    return none;
}

bool hasVariables(Lang lang)
{
    return lang == Lang::shell || lang == Lang::env || lang == Lang::dockerfile || lang == Lang::nginx ||
        lang == Lang::yaml;
}

bool isAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// The characters a word or a number may not follow.
bool isWordChar(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == u'_'; }

QStringView leftTrimmed(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace()) ++i;
    return line.mid(i);
}

int anchoredLength(const QRE &re, const QString &line, int pos)
{
    const QRegularExpressionMatch m = re.match(line, pos, QRE::NormalMatch, QRE::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? int(m.capturedLength(0)) : -1;
}

// Where a quoted string that opens at `open` ends (after its closing quote, or at the line end).
int stringEnd(const QString &line, int open, bool backslashEscapes)
{
    const QChar quote = line[open];
    const int n = int(line.size());
    for (int i = open + 1; i < n; ++i) {
        if (backslashEscapes && line[i] == u'\\') {
            ++i;
            continue;
        }
        if (line[i] == quote) return i + 1;
    }
    return n;
}

// The leading key of a line: tokens appended, and the position scanning goes on from.
int leadingKey(const QString &line, Lang lang, QList<Token> &out)
{
    const QStringView trimmed = leftTrimmed(line);
    const QRE *re = nullptr;
    switch (lang) {
    case Lang::yaml:
        re = &yamlKeyRe();
        break;
    case Lang::ini:
        if (!trimmed.startsWith(u'#') && !trimmed.startsWith(u';')) re = &iniKeyRe();
        break;
    case Lang::env:
        re = &envKeyRe();
        break;
    case Lang::nginx:
        if (!trimmed.startsWith(u'#')) re = &nginxKeyRe();
        break;
    case Lang::dockerfile:
        if (!trimmed.startsWith(u'#')) re = &dockerKeyRe();
        break;
    default:
        break;
    }
    if (!re) return 0;
    const QRegularExpressionMatch m = re->match(line);
    if (!m.hasMatch()) return 0;
    const int lead = int(m.capturedLength(1)), keyLength = int(m.capturedLength(2));
    if (lang == Lang::env) {
        const qsizetype exported = m.capturedView(1).indexOf(QLatin1String("export"));
        if (exported >= 0) out.append({TokenKind::keyword, int(exported), int(exported) + 6});
    }
    if (lang == Lang::dockerfile) {
        if (!keywordsOf(Lang::dockerfile).contains(m.captured(2).toUpper())) return 0;
        out.append({TokenKind::keyword, lead, lead + keyLength});
    } else {
        out.append({TokenKind::key, lead, lead + keyLength});
    }
    return lead + keyLength;
}

} // namespace

QString Token::toString() const
{
    static const std::array<const char *, 7> names{"comment", "string",  "keyword", "number",
                                                   "key",     "section", "variable"};
    return QStringLiteral("%1[%2,%3)").arg(QLatin1String(names[size_t(kind)])).arg(start).arg(end);
}

Lang langFor(const QString &fileName)
{
    const QString lower = fileName.toLower();
    const QString segment = lower.section(QLatin1Char('/'), -1);
    const auto is = [&segment](const char *s) { return segment == QLatin1String(s); };
    if (is("dockerfile") || segment.startsWith(QLatin1String("dockerfile.")) ||
        segment.endsWith(QLatin1String(".dockerfile")) || is("containerfile"))
        return Lang::dockerfile;
    if (is(".env") || segment.startsWith(QLatin1String(".env.")) || segment.endsWith(QLatin1String(".env")))
        return Lang::env;
    for (const char *name :
         {".bashrc", ".bash_profile", ".profile", ".zshrc", ".zprofile", ".bash_aliases", ".bash_logout"})
        if (is(name)) return Lang::shell;
    if (is("nginx.conf") || lower.contains(QLatin1String("/nginx/")) || segment.endsWith(QLatin1String(".nginx")))
        return Lang::nginx;
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : segment.mid(dot + 1);
    const auto among = [&ext](std::initializer_list<const char *> list) {
        return std::any_of(list.begin(), list.end(), [&ext](const char *e) { return ext == QLatin1String(e); });
    };
    if (among({"yaml", "yml"})) return Lang::yaml;
    if (among({"json", "jsonc", "json5", "webmanifest"})) return Lang::json;
    if (among({"ini", "conf", "cfg", "cnf", "toml", "properties", "service", "timer", "socket", "desktop"}))
        return Lang::ini;
    if (among({"sh", "bash", "zsh", "ksh"})) return Lang::shell;
    if (among({"py", "pyw"})) return Lang::python;
    if (among({"js", "mjs", "cjs", "jsx", "ts", "tsx", "mts"})) return Lang::javascript;
    return Lang::plain;
}

Lang langForContent(const QString &fileName, const QString &firstLine)
{
    const Lang byName = langFor(fileName);
    if (byName != Lang::plain || !firstLine.startsWith(QLatin1String("#!"))) return byName;
    if (shebangShellRe().match(firstLine).hasMatch()) return Lang::shell;
    if (firstLine.contains(QLatin1String("python"))) return Lang::python;
    if (firstLine.contains(QLatin1String("node"))) return Lang::javascript;
    return Lang::plain;
}

QString langName(Lang lang)
{
    switch (lang) {
    case Lang::plain:
        return {};
    case Lang::yaml:
        return QStringLiteral("YAML");
    case Lang::json:
        return QStringLiteral("JSON");
    case Lang::ini:
        return QStringLiteral("INI");
    case Lang::nginx:
        return QStringLiteral("nginx");
    case Lang::shell:
        return QStringLiteral("Shell");
    case Lang::env:
        return QStringLiteral(".env");
    case Lang::python:
        return QStringLiteral("Python");
    case Lang::javascript:
        return QStringLiteral("JavaScript");
    case Lang::dockerfile:
        return QStringLiteral("Dockerfile");
    }
    return {};
}

QList<Token> tokenizeLine(const QString &line, Lang lang)
{
    QList<Token> out;
    if (lang == Lang::plain || line.isEmpty()) return out;
    const int n = int(line.size());
    if ((lang == Lang::ini && sectionRe().match(line).hasMatch()) ||
        (lang == Lang::yaml && (line.startsWith(QLatin1String("---")) || line.startsWith(QLatin1String("..."))))) {
        out.append({TokenKind::section, 0, n});
        return out;
    }
    const QSet<QString> &keywords = keywordsOf(lang);
    int pos = leadingKey(line, lang, out);
    while (pos < n) {
        const QChar c = line[pos];
        const QChar next = pos + 1 < n ? line[pos + 1] : QChar();
        // Line comments run to the end of the line.
        const bool hashComment = c == u'#' && lang != Lang::json && lang != Lang::javascript &&
            (pos == 0 || line[pos - 1] == u' ' || line[pos - 1] == u'\t');
        const bool slashComment = lang == Lang::javascript && c == u'/' && next == u'/';
        const bool iniComment = lang == Lang::ini && c == u';' && leftTrimmed(QStringView(line).left(pos)).isEmpty();
        if (hashComment || slashComment || iniComment) {
            out.append({TokenKind::comment, pos, n});
            break;
        }
        if (lang == Lang::javascript && c == u'/' && next == u'*') {
            const qsizetype close = line.indexOf(QLatin1String("*/"), pos + 2);
            const int end = close < 0 ? n : int(close) + 2;
            out.append({TokenKind::comment, pos, end});
            pos = end;
            continue;
        }
        if (c == u'"' || (c == u'\'' && lang != Lang::ini) || (c == u'`' && lang == Lang::javascript)) {
            const int end = stringEnd(line, pos, !(lang == Lang::shell && c == u'\''));
            TokenKind kind = TokenKind::string;
            if (lang == Lang::json && leftTrimmed(QStringView(line).mid(end)).startsWith(u':')) kind = TokenKind::key;
            out.append({kind, pos, end});
            pos = end;
            continue;
        }
        if (c == u'$' && hasVariables(lang)) {
            const int length = anchoredLength(variableRe(), line, pos);
            if (length > 0) {
                out.append({TokenKind::variable, pos, pos + length});
                pos += length;
                continue;
            }
        }
        const bool afterWord = pos > 0 && isWordChar(line[pos - 1]);
        if ((isAsciiLetter(c) || c == u'_') && !afterWord) {
            const int length = anchoredLength(wordRe(), line, pos);
            if (keywords.contains(line.mid(pos, length))) out.append({TokenKind::keyword, pos, pos + length});
            pos += length;
            continue;
        }
        if ((c == u'-' || isAsciiDigit(c)) && !afterWord && !(pos > 0 && line[pos - 1] == u'.')) {
            const int length = anchoredLength(numberRe(), line, pos);
            if (length > 0) {
                out.append({TokenKind::number, pos, pos + length});
                pos += length;
                continue;
            }
        }
        ++pos;
    }
    return out;
}

bool highlights(Lang lang, qsizetype textLength) { return lang != Lang::plain && textLength <= kColourLimit; }

QByteArray kindsOf(const QString &text, Lang lang)
{
    QByteArray kinds(text.size(), '\0');
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        for (const Token &token : tokenizeLine(text.mid(start, end - start), lang))
            std::fill(kinds.begin() + start + token.start, kinds.begin() + start + token.end,
                      char(int(token.kind) + 1));
        start = end + 1;
    }
    return kinds;
}

QString indentUnit(const QString &text, Lang lang)
{
    int tabLines = 0;
    std::array<int, 9> counted{};
    QList<int> order; // steps in the order first counted
    int previous = 0;
    qsizetype start = 0;
    for (int lineNo = 0; lineNo < 2000 && start <= text.size(); ++lineNo) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        const QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.startsWith(u'\t')) {
            ++tabLines;
            continue;
        }
        qsizetype width = 0;
        while (width < line.size() && line[width].isSpace()) ++width;
        if (width == line.size()) continue; // blank
        const int step = std::abs(int(width) - previous);
        if (step == 2 || step == 4 || step == 8) {
            if (counted[size_t(step)]++ == 0) order.append(step);
        }
        previous = int(width);
    }
    const int steps = counted[2] + counted[4] + counted[8];
    if (tabLines > 0 && tabLines >= steps) return QStringLiteral("\t");
    if (steps == 0) return lang == Lang::python ? QStringLiteral("    ") : QStringLiteral("  ");
    int best = order.first();
    for (int step : order)
        if (counted[size_t(step)] > counted[size_t(best)]) best = step;
    return QString(best, QLatin1Char(' '));
}

QList<TextRange> findAll(const QString &text, const QString &query)
{
    QList<TextRange> ranges;
    if (query.isEmpty()) return ranges;
    const QString haystack = text.toLower(), needle = query.toLower();
    // Lower-casing keeps offsets unless a character changes length; then search without it.
    const bool sameOffsets = haystack.size() == text.size() && needle.size() == query.size();
    qsizetype from = 0;
    while (ranges.size() < kMaxMatches) {
        const qsizetype hit = sameOffsets ? haystack.indexOf(needle, from)
                                          : text.indexOf(query, from, Qt::CaseInsensitive);
        if (hit < 0) break;
        ranges.append({int(hit), int(hit + query.size())});
        from = hit + query.size();
    }
    return ranges;
}

std::pair<QString, int> replaceAllIn(const QString &text, const QString &query, const QString &replacement)
{
    const QList<TextRange> ranges = findAll(text, query);
    if (ranges.isEmpty()) return {text, 0};
    QString out;
    out.reserve(text.size());
    int at = 0;
    for (const TextRange &range : ranges) {
        out += QStringView(text).mid(at, range.start - at);
        out += replacement;
        at = range.end;
    }
    out += QStringView(text).mid(at);
    return {out, int(ranges.size())};
}

} // namespace editor
