#include "data/snippets/SnippetVars.h"

#include <functional>

namespace snippets {

namespace {

bool nameStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool namePart(QChar c)
{
    const char16_t u = c.unicode();
    return nameStart(c) || (u >= '0' && u <= '9') || u == '-';
}

struct Match {
    qsizetype start = 0;
    qsizetype end = 0; // one past the closing braces
    QString name;
};

// The placeholder that starts exactly at `at`, if one does.
bool matchAt(const QString &text, qsizetype at, Match &match)
{
    const qsizetype n = text.size();
    if (at + 1 >= n || text[at] != u'{' || text[at + 1] != u'{') return false;
    qsizetype i = at + 2;
    while (i < n && isScriptSpace(text[i])) ++i;
    if (i >= n || !nameStart(text[i])) return false;
    const qsizetype nameStartAt = i;
    while (i < n && namePart(text[i])) ++i;
    const qsizetype nameEnd = i;
    while (i < n && isScriptSpace(text[i])) ++i;
    if (i + 1 >= n || text[i] != u'}' || text[i + 1] != u'}') return false;
    match.start = at;
    match.end = i + 2;
    match.name = text.mid(nameStartAt, nameEnd - nameStartAt);
    return true;
}

// Left to right without overlap: after a match the scan goes on past it, else one unit on.
void scan(const QString &text, const std::function<void(const Match &)> &found)
{
    qsizetype at = 0;
    Match match;
    while (at < text.size()) {
        if (matchAt(text, at, match)) {
            found(match);
            at = match.end;
        } else {
            ++at;
        }
    }
}

} // namespace

bool isScriptSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x0009: // tab
    case 0x000A: // line feed
    case 0x000B: // vertical tab
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0020: // space
    case 0x00A0: // no-break space
    case 0x1680: // ogham space mark
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0x202F: // narrow no-break space
    case 0x205F: // medium mathematical space
    case 0x3000: // ideographic space
    case 0xFEFF: // byte-order mark
        return true;
    default:
        break;
    }
    return c.unicode() >= 0x2000 && c.unicode() <= 0x200A; // en quad to hair space
}

QStringList snippetVariables(const QString &script)
{
    QStringList names;
    scan(script, [&names](const Match &m) {
        if (!names.contains(m.name)) names.push_back(m.name);
    });
    return names;
}

QString fillSnippet(const QString &script, const QHash<QString, QString> &values)
{
    QString out;
    out.reserve(script.size());
    qsizetype copied = 0;
    scan(script, [&](const Match &m) {
        const auto value = values.constFind(m.name);
        if (value == values.constEnd()) return; // stays as typed, with the text around it
        out += QStringView(script).mid(copied, m.start - copied);
        out += *value;
        copied = m.end;
    });
    out += QStringView(script).mid(copied);
    return out;
}

} // namespace snippets
