#include "terminal/completion/Completion.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace terminal::completion {

namespace {

const QSet<QString> &prefixWords()
{
    static const QSet<QString> words{"sudo", "command", "builtin", "nohup", "time"};
    return words;
}

const QSet<QString> &pathCommands()
{
    static const QSet<QString> commands{
        "cd",     "pushd", "rmdir", "ls",    "ll",   "la",     "cat",     "less",  "more", "head",
        "tail",   "vim",   "vi",    "nvim",  "nano", "emacs",  "micro",   "rm",    "cp",   "mv",
        "ln",     "chmod", "chown", "chgrp", "scp",  "rsync",  "touch",   "mkdir", "stat", "file",
        "du",     "tree",  "wc",    "bat",   "diff", "tar",    "unzip",   "zip",   "gzip", "gunzip",
        "source", ".",     "bash",  "sh",    "zsh",  "python", "python3", "node",  "open", "code"};
    return commands;
}

const QSet<QString> &folderCommands()
{
    static const QSet<QString> commands{"cd", "pushd", "rmdir"};
    return commands;
}

const QSet<QString> &searchCommands()
{
    static const QSet<QString> commands{"grep", "egrep", "fgrep", "zgrep", "rg"};
    return commands;
}

bool isEscaped(QChar c)
{
    static const QString set = QStringLiteral(" \t'\"\\$`&;()|<>*?!#{}[]~^=,%");
    return set.contains(c);
}

QStringList blankWords(const QString &text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.trimmed().split(blanks, Qt::SkipEmptyParts);
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0);
}

bool isDirectional(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200e || u == 0x200f || u == 0x061c || (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

// The quote left open at the end: a backslash skips the next character except inside single
// quotes, where only a single quote matters.
struct QuoteScan {
    std::optional<QChar> quote;
    qsizetype wordStart = 0;
};

QuoteScan scanQuotes(const QString &line)
{
    QuoteScan scan;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (scan.quote == QLatin1Char('\'')) {
            if (c == QLatin1Char('\'')) scan.quote.reset();
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (scan.quote == QLatin1Char('"')) {
            if (c == QLatin1Char('"')) scan.quote.reset();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            scan.quote = c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            scan.wordStart = i + 1;
        }
    }
    return scan;
}

QString unescaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

} // namespace

SuggestionPtr makeSuggestion(QString label, QString insertText, bool isPath, std::optional<QString> kind)
{
    return std::make_shared<const Suggestion>(
        Suggestion{std::move(label), std::move(insertText), isPath, std::move(kind)});
}

QString currentWord(const QString &line) { return line.mid(scanQuotes(line).wordStart); }

std::optional<QChar> openQuote(const QString &word)
{
    if (word.isEmpty()) return std::nullopt;
    const QChar first = word[0];
    if (first != QLatin1Char('"') && first != QLatin1Char('\'')) return std::nullopt;
    if (word.indexOf(first, 1) >= 0) return std::nullopt;
    return first;
}

QString unquotedText(const QString &word, QChar quote)
{
    const QString body = word.mid(1);
    if (quote != QLatin1Char('"')) return body;
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar next = body[i + 1];
            if (next == QLatin1Char('\\') || next == QLatin1Char('"') || next == QLatin1Char('$') ||
                next == QLatin1Char('`')) {
                out += next;
                ++i;
                continue;
            }
        }
        out += body[i];
    }
    return out;
}

std::pair<QString, QString> splitPath(const QString &word)
{
    const QString plain = unescaped(word);
    const qsizetype slash = plain.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {QString(), plain};
    return {plain.left(slash + 1), plain.mid(slash + 1)};
}

QString commandOf(const QString &segment)
{
    const QStringList words = blankWords(segment);
    for (qsizetype i = 0; i < words.size(); ++i)
        if (i == words.size() - 1 || !prefixWords().contains(words[i])) return words[i];
    return QString();
}

bool patternWritten(const QString &segment)
{
    const QStringList words = blankWords(segment);
    qsizetype start = 0;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (searchCommands().contains(words[i])) {
            start = i + 1;
            break;
        }
    for (qsizetype i = start; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == QLatin1String("-A") || w == QLatin1String("-B") || w == QLatin1String("-C") ||
            w == QLatin1String("-m")) {
            ++i;
            continue;
        }
        if (w == QLatin1String("-e") || w == QLatin1String("-f") || w.startsWith(QLatin1String("--regexp")) ||
            w.startsWith(QLatin1String("--file")))
            return true;
        if (w.startsWith(QLatin1Char('-'))) continue;
        return true;
    }
    return false;
}

std::optional<std::pair<PathTarget, bool>> pathTargetGuess(const QString &line, bool force, const FolderLookup &here)
{
    if (line.isEmpty()) return std::nullopt;
    const QString word = currentWord(line);
    const std::optional<QChar> quote = openQuote(word);
    if (!quote && (word.contains(QLatin1Char('"')) || word.contains(QLatin1Char('\'')))) return std::nullopt;
    const QString text = quote ? unquotedText(word, *quote) : word;
    if (quote && text.startsWith(QLatin1Char('~'))) return std::nullopt;
    if (quote == QLatin1Char('"') && (text.contains(QLatin1Char('$')) || text.contains(QLatin1Char('`'))))
        return std::nullopt;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('$')) || text.contains(QLatin1Char('=')))
        return std::nullopt;
    if (text.startsWith(QLatin1Char('~')) && !text.startsWith(QLatin1String("~/"))) return std::nullopt;

    QString segment = line.left(line.size() - word.size());
    qsizetype cut = -1;
    for (const char *op : {"||", "&&", "|", ";", "&", "("}) {
        const qsizetype at = segment.lastIndexOf(QLatin1String(op));
        if (at >= 0) cut = std::max(cut, at + qsizetype(qstrlen(op)));
    }
    if (cut >= 0) segment = segment.mid(cut);
    const QStringList words = blankWords(segment);
    const bool commandPosition = std::all_of(words.begin(), words.end(),
                                             [](const QString &w) { return prefixWords().contains(w); });
    const QString command = commandPosition ? QString() : commandOf(segment);

    const bool explicitPath = text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("~/")) ||
        text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1String("../"));
    const bool byCommand = !commandPosition &&
        (force || pathCommands().contains(command) || (searchCommands().contains(command) && patternWritten(segment)));
    const bool guessed = !explicitPath && !byCommand && text.contains(QLatin1Char('/')) &&
        !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('@'));
    if (!explicitPath && !byCommand && !guessed) return std::nullopt;

    QString folder;
    QString prefix;
    if (!quote) {
        std::tie(folder, prefix) = splitPath(word);
    } else {
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        folder = slash < 0 ? QString() : text.left(slash + 1);
        prefix = slash < 0 ? text : text.mid(slash + 1);
    }
    if (!folder.startsWith(QLatin1Char('/')) && !folder.startsWith(QLatin1String("~/"))) {
        std::optional<QString> current = here ? here() : std::nullopt;
        if (!current || current->isEmpty()) return std::nullopt;
        while (folder.startsWith(QLatin1String("./"))) folder = folder.mid(2);
        if (!current->endsWith(QLatin1Char('/'))) *current += QLatin1Char('/');
        folder = *current + folder;
    }
    return std::pair{PathTarget{folder, folderCommands().contains(command), prefix}, guessed};
}

std::optional<PathTarget> pathTarget(const QString &line, const FolderLookup &here)
{
    auto found = pathTargetGuess(line, true, here);
    if (!found) return std::nullopt;
    return found->first;
}

QString escapeName(const QString &name)
{
    QString out;
    out.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (isEscaped(c)) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString writtenFor(const QString &rest, std::optional<QChar> quote)
{
    if (!quote) return escapeName(rest);
    QString out;
    out.reserve(rest.size() + 4);
    for (const QChar c : rest) {
        if (*quote == QLatin1Char('"')) {
            if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$') || c == QLatin1Char('`'))
                out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\'')) {
            out += QStringLiteral("'\\''");
        } else {
            out += c;
        }
    }
    return out;
}

bool isOfferableName(const QString &name)
{
    return std::none_of(name.begin(), name.end(), [](QChar c) { return isControl(c) || isDirectional(c); });
}

Suggestions folderChoices(const Listing &listing, bool dirsOnly, std::optional<QChar> quote, const QString &prefix)
{
    std::vector<const ListingEntry *> kept;
    for (const ListingEntry &entry : listing) {
        const QString &name = entry.name;
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        if (!name.startsWith(prefix)) continue;
        if (!entry.isDir && name == prefix) continue;
        if (dirsOnly && !entry.isDir) continue;
        if (name.startsWith(QLatin1Char('.')) && !prefix.startsWith(QLatin1Char('.'))) continue;
        if (name.contains(QLatin1Char('/')) || !isOfferableName(name)) continue;
        kept.push_back(&entry);
    }
    std::sort(kept.begin(), kept.end(), [](const ListingEntry *a, const ListingEntry *b) {
        if (a->isDir != b->isDir) return a->isDir;
        const int folded = QString::compare(a->name.toLower(), b->name.toLower());
        if (folded != 0) return folded < 0;
        return a->name < b->name;
    });
    if (kept.size() > size_t(maxFolderChoices)) kept.resize(maxFolderChoices);
    Suggestions out;
    out.reserve(kept.size());
    for (const ListingEntry *entry : kept) {
        QString insert = writtenFor(entry->name.mid(prefix.size()), quote);
        if (entry->isDir) insert += QLatin1Char('/');
        else if (quote) insert += *quote;
        out.push_back(makeSuggestion(entry->isDir ? entry->name + QLatin1Char('/') : entry->name, insert, true));
    }
    return out;
}

std::optional<QString> promptFolder(const QString &row, const QString &line, const std::optional<QString> &user)
{
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    QString text = row;
    text.remove(trailing);
    QString typed = line;
    typed.remove(trailing);
    if (!typed.isEmpty()) {
        if (!text.endsWith(typed)) return std::nullopt;
        text.chop(typed.size());
        text.remove(trailing);
    }
    static const QRegularExpression prompt(
        QStringLiteral("(?:^|[\\s:\\[(])((?:~|/)[^\\s\\])$#%>]*)[\\])]?\\s*[$#%>\u276F\u00BB]$"));
    const QRegularExpressionMatch match = prompt.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QString folder = match.captured(1);
    if (folder.startsWith(QLatin1Char('/'))) return folder;
    if (folder != QLatin1String("~") && !folder.startsWith(QLatin1String("~/"))) return std::nullopt;
    static const QRegularExpression named(QStringLiteral("([\\w.-]+)@"));
    const QRegularExpressionMatch who = named.match(text);
    if (who.hasMatch()) {
        if (user && !user->isEmpty() && *user != who.captured(1)) return std::nullopt;
        return folder;
    }
    if (text.endsWith(QLatin1Char('#'))) {
        if (user == QStringLiteral("root")) return folder;
        return std::nullopt;
    }
    return folder;
}

std::optional<QChar> lineQuote(const QString &line) { return scanQuotes(line).quote; }

bool wantsFolders(const QString &line) { return folderCommands().contains(commandOf(line)); }

QString wordStem(const QString &word)
{
    QString text = unescaped(word);
    if (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) text = text.mid(1);
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

QStringList parseCandidates(const QStringList &rows, const QString &stem)
{
    static const QRegularExpression splitter(QStringLiteral("\\s{2,}|\\t|(?<=/) "));
    static const QRegularExpression bracketNote(QStringLiteral("\\s+\\(.*\\)$"));
    static const QRegularExpression dashNote(QStringLiteral("\\s+--\\s.*$"));
    QStringList out;
    QSet<QString> seen;
    for (const QString &row : rows) {
        for (QString piece : row.trimmed().split(splitter)) {
            piece = piece.trimmed();
            if (piece.isEmpty() || piece.startsWith(QLatin1Char('(')) || piece.startsWith(QLatin1String("-- ")) ||
                piece == QLatin1String("--"))
                continue;
            piece.remove(bracketNote);
            piece.remove(dashNote);
            if (piece.size() >= 2) {
                const QChar last = piece.back();
                if (last == QLatin1Char('*') || last == QLatin1Char('@') || last == QLatin1Char('|') ||
                    last == QLatin1Char('='))
                    piece.chop(1);
            }
            if (piece.size() <= stem.size() || !piece.startsWith(stem) || !isOfferableName(piece)) continue;
            if (piece.startsWith(QLatin1Char('.')) && !stem.startsWith(QLatin1Char('.'))) continue;
            if (seen.contains(piece)) continue;
            seen.insert(piece);
            out.push_back(piece);
            if (out.size() == maxShellCandidates) return out;
        }
    }
    return out;
}

bool isListQuestion(const QString &text)
{
    static const QRegularExpression question(
        QStringLiteral("possibilities\\?|possibilities \\(.*\\)\\?|wish to see all|--More--|^\\s*:\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return question.match(text).hasMatch();
}

namespace {

// Outside quotes a backslash makes the next character literal; inside a quote nothing is special
// until the same quote closes it.
template<class Visit> std::optional<QChar> walkSegments(const QString &line, Visit &&onSeparator)
{
    std::optional<QChar> quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quote) {
            if (c == *quote) quote.reset();
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('|') || c == QLatin1Char(';') || c == QLatin1Char('&')) {
            onSeparator(i);
        }
    }
    return quote;
}

} // namespace

QString lastSegment(const QString &line)
{
    qsizetype start = 0;
    walkSegments(line, [&](qsizetype at) { start = at + 1; });
    return line.mid(start);
}

bool endsInQuote(const QString &line)
{
    return walkSegments(line, [](qsizetype) {}).has_value();
}

} // namespace terminal::completion
