#include "terminal/PathCheck.h"

#include "terminal/ShellWords.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace terminal::path_check {
namespace {

const QSet<QString> wrappers = {"sudo", "command", "builtin", "nohup", "time", "exec"};
const QSet<QString> fileCommands = {
    "cd",     "pushd",  "rmdir", "ls",    "ll", "la",   "cat",    "less",    "more",  "head",  "tail",  "vim", "vi",
    "nvim",   "nano",   "emacs", "micro", "rm", "cp",   "mv",     "ln",      "chmod", "chown", "chgrp", "scp", "rsync",
    "touch",  "mkdir",  "stat",  "file",  "du", "tree", "wc",     "bat",     "diff",  "tar",   "unzip", "zip", "gzip",
    "gunzip", "source", ".",     "bash",  "sh", "zsh",  "python", "python3", "node",  "open",  "code"};
const QSet<QString> firstOperandCommands = {"grep", "egrep", "fgrep", "zgrep", "rg", "chmod", "chown", "chgrp"};
const QSet<QString> patternCommands = {"grep", "egrep", "fgrep", "zgrep", "rg"};
const QSet<QString> modeCommands = {"chmod", "chown", "chgrp"};
const QSet<QString> looseCommands = {"scp", "rsync", "tar", "zip", "ln", "open", "code"};
const QSet<QString> scriptRunners = {"bash", "sh", "zsh", "python", "python3", "node", "source", "."};

struct Place {
    QString root; // "/" or "~"
    QStringList parts;
};

QStringList partsOf(const QString &path) { return path.split(QLatin1Char('/'), Qt::SkipEmptyParts); }

bool isExplicitPath(const QString &w)
{
    return w.startsWith(QLatin1Char('/')) || w.startsWith(QLatin1String("~/")) || w.startsWith(QLatin1String("./")) ||
        w.startsWith(QLatin1String("../"));
}

// A word that cannot be judged: variables, substitutions, globs, braces, remote paths
// (host:path) and other users' homes.
bool opaque(const QString &w)
{
    if (w.isEmpty()) return true;
    for (QChar c : {u'$', u'`', u'*', u'?', u'[', u'{', u':'})
        if (w.contains(c)) return true;
    return w.startsWith(QLatin1Char('~')) && w != QLatin1String("~") && !w.startsWith(QLatin1String("~/"));
}

bool onlyDots(const QString &w)
{
    if (w.startsWith(QLatin1Char('/')) || w.startsWith(QLatin1Char('~'))) return false;
    for (const QString &p : partsOf(w))
        if (p != QLatin1String(".") && p != QLatin1String("..")) return false;
    return true;
}

std::optional<Place> placeOf(const QString &path)
{
    if (path.startsWith(QLatin1Char('/'))) return Place{QStringLiteral("/"), partsOf(path)};
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return Place{QStringLiteral("~"), partsOf(path.mid(1))};
    return std::nullopt;
}

std::optional<Place> normal(const QString &root, const QStringList &parts)
{
    QStringList out;
    for (const QString &p : parts) {
        if (p == QLatin1String(".")) continue;
        if (p == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            else if (root == QLatin1String("~")) return std::nullopt; // nothing is known above home
            continue;
        }
        out << p;
    }
    return Place{root, out};
}

std::optional<Place> resolve(const QString &path, const std::optional<QString> &current)
{
    if (auto own = placeOf(path)) return normal(own->root, own->parts);
    if (!current) return std::nullopt;
    auto here = placeOf(*current);
    if (!here) return std::nullopt;
    return normal(here->root, here->parts + partsOf(path));
}

QString folderText(const QString &root, const QStringList &parts)
{
    QString text = root == QLatin1String("/") ? QStringLiteral("/") : QStringLiteral("~/");
    for (const QString &p : parts) text += p + QLatin1Char('/');
    return text;
}

class Walker {
public:
    explicit Walker(std::optional<QString> current) : _current(std::move(current)) { }

    std::optional<std::vector<Check>> walk(const ShellLine &line)
    {
        static const QRegularExpression assignment(QStringLiteral("^\\w+="));
        for (const ShellCommand &command : line.commands()) {
            QStringList words = command.words;
            while (!words.isEmpty() && (wrappers.contains(words.front()) || assignment.match(words.front()).hasMatch()))
                words.removeFirst();
            if (words.isEmpty()) continue;
            const QString word = words.takeFirst();
            if (isExplicitPath(word) && !need(word)) return std::nullopt;
            const QString name = word.mid(word.lastIndexOf(QLatin1Char('/')) + 1);
            if (!commandNeeds(name, words)) return std::nullopt;
        }
        return _checks;
    }

private:
    bool commandNeeds(const QString &name, const QStringList &args)
    {
        if (name == QLatin1String("cd") || name == QLatin1String("pushd")) return changeFolder(args);
        if ((!fileCommands.contains(name) && !firstOperandCommands.contains(name)) || looseCommands.contains(name)) {
            for (const QString &a : args)
                if (isExplicitPath(a) && !need(a)) return false;
            return true;
        }
        const bool pattern = patternCommands.contains(name);
        const bool firstOperand = firstOperandCommands.contains(name);
        const bool isChmod = name == QLatin1String("chmod");
        bool optionsOpen = true, patternByOption = false, inlineCode = false, reference = false;
        QStringList operands;
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
        static const QRegularExpression symbolicMode(QStringLiteral("^-[rwxXst]+$"));
        // The mode, owner or pattern operand of a first-operand command is still to come: it is
        // taken whatever its shape ("+x", "-w", "755", "1000"), so that the file after it is
        // checked rather than dropped in its place.
        auto firstPending = [&] { return firstOperand && operands.isEmpty() && !patternByOption && !reference; };
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            if (optionsOpen && a == QLatin1String("--")) {
                optionsOpen = false;
                continue;
            }
            if (optionsOpen && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
                if (isChmod && firstPending() && symbolicMode.match(a).hasMatch()) {
                    operands << a;
                    continue;
                }
                if (pattern &&
                    (a == QLatin1String("-e") || a == QLatin1String("-f") || a.startsWith(QLatin1String("--regexp")) ||
                     a.startsWith(QLatin1String("--file")))) {
                    if (!a.contains(QLatin1Char('='))) ++i;
                    patternByOption = true;
                }
                if (a == QLatin1String("-c") || a == QLatin1String("-m")) inlineCode = true;
                if (modeCommands.contains(name) && a.startsWith(QLatin1String("--reference"))) reference = true;
                continue;
            }
            if (firstPending()) {
                operands << a;
                continue;
            }
            if (a.startsWith(QLatin1Char('+'))) continue;
            if (digitsOnly.match(a).hasMatch() && !isChmod) continue;
            operands << a;
        }
        if (scriptRunners.contains(name)) {
            if (inlineCode || operands.isEmpty()) return true;
            return need(operands.front());
        }
        if (firstOperand && !patternByOption && !reference && !operands.isEmpty()) operands.removeFirst();
        const bool copier = name == QLatin1String("cp") || name == QLatin1String("mv");
        for (qsizetype i = 0; i < operands.size(); ++i) {
            bool ok;
            if (name == QLatin1String("rmdir")) ok = need(operands[i], true);
            else if (name == QLatin1String("mkdir") || name == QLatin1String("touch"))
                ok = need(operands[i], false, true);
            else if (copier && operands.size() >= 2 && i == operands.size() - 1) ok = need(operands[i], false, true);
            else ok = need(operands[i]);
            if (!ok) return false;
        }
        return true;
    }

    bool changeFolder(const QStringList &args)
    {
        std::optional<QString> target;
        for (const QString &a : args) {
            if (a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
                target = a;
                break;
            }
        }
        if (!target) {
            _current = QStringLiteral("~");
            return true;
        }
        if (*target == QLatin1String("-") || opaque(*target)) {
            _current.reset();
            return true;
        }
        if (!need(*target, true)) return false;
        auto place = resolve(*target, _current);
        _current = place ? std::optional<QString>(folderText(place->root, place->parts)) : std::nullopt;
        return true;
    }

    // Whether the line can still be right with this path; adds the check it needs.
    bool need(const QString &path, bool dir = false, bool parentOnly = false)
    {
        if (opaque(path)) return true;
        if (onlyDots(path)) {
            const bool climbs = partsOf(path).contains(QStringLiteral(".."));
            auto here = _current ? placeOf(*_current) : std::nullopt;
            return !(climbs && here && here->root == QLatin1String("/") && here->parts.isEmpty());
        }
        if (parentOnly && !path.contains(QLatin1Char('/'))) return true;
        auto place = resolve(path, _current);
        if (!place) return false;
        QStringList parts = place->parts;
        if (parentOnly) {
            if (parts.isEmpty()) return true;
            parts.removeLast();
            dir = true;
        }
        if (!parts.isEmpty()) {
            const QString name = parts.takeLast();
            _checks.push_back(Check{dir || path.endsWith(QLatin1Char('/')), folderText(place->root, parts), name});
        }
        return true;
    }

    std::optional<QString> _current;
    std::vector<Check> _checks;
};

} // namespace

std::optional<std::vector<Check>> pathChecks(const QString &line, std::optional<QString> current)
{
    const ShellLine parsed = parseShell(line, {.placeholders = false});
    if (!parsed.complete) return std::vector<Check>{};
    return Walker(std::move(current)).walk(parsed);
}

} // namespace terminal::path_check
