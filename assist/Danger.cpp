#include "assist/Danger.h"

#include "assist/DangerRules.h"
#include "assist/DangerWords.h"
#include "assist/TldrWords.h"
#include "terminal/ShellWords.h"

#include <QRegularExpression>
#include <QVarLengthArray>

#include <array>
#include <cstring>

namespace assist {
namespace danger {
namespace {

using terminal::commandName;
using terminal::NameStyle;
using terminal::ShellCommand;
using terminal::ShellLine;

// The program's name in lower case: a view of the word for POSIX lines, whose names are rarely
// anything but lower-case ASCII; `storage` holds a copy where one is needed.
QStringView programOf(QStringView word, Dialect dialect, QString &storage)
{
    if (dialect == Dialect::windows) {
        storage = commandName(word, NameStyle::windows);
        return storage;
    }
    return lowered(terminal::commandNameIn(word), storage);
}

bool downloader(QStringView name)
{
    static const NameSet names = {"curl", "wget", "fetch", "iwr", "invoke-webrequest", "irm", "invoke-restmethod"};
    return names.contains(name);
}

bool interpreter(QStringView name)
{
    static const NameSet names = {"sh",      "bash",       "zsh",  "dash",   "ksh", "fish", "python",
                                  "python3", "perl",       "ruby", "node",   "php", "iex",  "invoke-expression",
                                  "pwsh",    "powershell", "eval", "source", "."};
    return names.contains(name);
}

// The words of every command of every pipeline in one row, unwrapped once for all the checks of
// a line; `starts` holds where each pipeline's commands begin.
struct Unwrapped {
    QVarLengthArray<WordList, 8> commands;
    QVarLengthArray<size_t, 4> starts;
    const WordList &at(size_t pipeline, size_t command) const { return commands[starts[pipeline] + command]; }
};

Finding pipedDownload(const ShellLine &parsed, const Unwrapped &unwrapped, Dialect dialect)
{
    QString storage;
    for (size_t p = 0; p < parsed.pipelines.size(); ++p) {
        bool downloaded = false;
        for (size_t c = 0; c < parsed.pipelines[p].size(); ++c) {
            const WordList &words = unwrapped.at(p, c);
            if (words.isEmpty()) continue;
            const QStringView name = programOf(words.first(), dialect, storage);
            if (downloaded && interpreter(name)) return QStringLiteral("Runs a downloaded script");
            if (downloader(name)) downloaded = true;
        }
    }
    return std::nullopt;
}

Finding substitutedDownload(const ShellLine &parsed, Dialect dialect)
{
    if (parsed.substitutions.isEmpty()) return std::nullopt;
    QString storage;
    bool interprets = false;
    for (const auto &pipeline : parsed.pipelines)
        for (const ShellCommand &c : pipeline)
            interprets = interprets ||
                (!c.words.isEmpty() && interpreter(programOf(c.words.first(), dialect, storage)));
    if (!interprets) return std::nullopt;
    for (QStringView substitution : parsed.substitutions) {
        const ShellLine inner = terminal::parseShell(substitution.toString(),
                                                     {.powershell = dialect == Dialect::windows});
        for (const auto &pipeline : inner.pipelines)
            for (const ShellCommand &c : pipeline)
                if (!c.words.isEmpty() && downloader(programOf(c.words.first(), dialect, storage)))
                    return QStringLiteral("Runs a downloaded script");
    }
    return std::nullopt;
}

// Which of the lower-case ASCII words the text holds in any case, as bits in the order given, in
// one pass over it: cheaper than Qt's case-folding search. Characters that begin none of the words
// are passed over with one look at a table.
quint32 asciiWordsIn(QStringView text, std::initializer_list<const char *> words)
{
    std::array<bool, 128> heads{};
    for (const char *word : words) heads[size_t(word[0])] = heads[size_t(word[0] & ~0x20)] = true;
    const char16_t *t = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype n = text.size();
    quint32 found = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (t[i] >= 128 || !heads[t[i]]) continue;
        const char16_t c = t[i] | 0x20;
        quint32 bit = 1;
        for (const char *word : words) {
            if (c == char16_t(word[0])) {
                qsizetype k = 1;
                while (word[k] && i + k < n && (t[i + k] | 0x20) == char16_t(word[k])) ++k;
                if (!word[k]) found |= bit;
            }
            bit <<= 1;
        }
    }
    return found;
}

// "^(\d|&)?>\|?$": an operator that writes over its target; the reader's operators hold ASCII
// only, so this is checked by hand.
bool overwriting(QStringView op)
{
    qsizetype i = 0;
    const qsizetype n = op.size();
    if (n > 0 && ((op[0] >= u'0' && op[0] <= u'9') || op[0] == u'&')) i = 1;
    if (i >= n || op[i] != u'>') return false;
    ++i;
    if (i < n && op[i] == u'|') ++i;
    return i == n;
}

Finding redirection(const ShellCommand &command, QStringView op, QStringView target, Dialect dialect)
{
    QString storage;
    if (target.startsWith(QLatin1String("/dev/tcp/")) || target.startsWith(QLatin1String("/dev/udp/")))
        return QStringLiteral("Connects the shell to a network address");
    if (op.endsWith(QLatin1String(">>")) && loginFile(target))
        return QStringLiteral("Changes who can log in, or what runs at login");
    if (op.startsWith(u'<') && !target.endsWith(QLatin1String(".pub")) && secretFile(target) &&
        !command.words.isEmpty() && networkTool(programOf(command.words.first(), dialect, storage)))
        return QStringLiteral("Sends a private key or a password file over the network");
    static const QRegularExpression duplication(QStringLiteral("^(\\d+|-|&.*|\\$\\{?\\w+\\[\\d+\\]\\}?)$"));
    const bool overwrites = overwriting(op) || (op == QLatin1String(">&") && !duplication.match(target).hasMatch());
    if (!overwrites || target.isEmpty()) return std::nullopt;
    const QStringView name = target.startsWith(u'$') ? target.mid(1) : target;
    if (oneOf(target, {"/dev/null", "/dev/stdout", "/dev/stderr", "/dev/tty"}) ||
        name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    if (target.startsWith(QLatin1String("/dev/"))) return QStringLiteral("Writes straight to a device");
    return QStringLiteral("Overwrites a file");
}

} // namespace

bool secretFile(QStringView path)
{
    // Every name below holds a dot, but the three under /etc.
    if (!path.contains(u'.') && !path.startsWith(QLatin1String("/etc/"))) return false;
    static const QRegularExpression pattern(
        QStringLiteral("\\.ssh/(id_[a-z0-9_]+$|.*key$|.*\\.pem$)|^/etc/(shadow|gshadow|sudoers)$|\\.aws/credentials|"
                       "\\.kube/config|\\.netrc$|\\.git-credentials|\\.docker/config\\.json|\\.pgpass$|\\.gnupg/"));
    return pattern.match(path).hasMatch();
}

bool networkTool(QStringView name)
{
    static const NameSet names = {"curl",  "wget", "nc",  "ncat",   "netcat", "socat", "scp",
                                  "rsync", "sftp", "ftp", "telnet", "http",   "https"};
    return names.contains(name);
}

Finding askDangerAt(const QString &line, Dialect dialect, int depth)
{
    if (depth > maxDepth) return QString::fromLatin1(tooNested);
    const ShellLine parsed = terminal::parseShell(line, {.powershell = dialect == Dialect::windows});
    Unwrapped unwrapped;
    unwrapped.starts.reserve(parsed.pipelines.size());
    size_t commands = 0;
    for (const auto &pipeline : parsed.pipelines) commands += pipeline.size();
    unwrapped.commands.reserve(commands);
    for (const auto &pipeline : parsed.pipelines) {
        unwrapped.starts.push_back(unwrapped.commands.size());
        for (const ShellCommand &command : pipeline)
            unwrapped.commands.push_back(unwrap(command.words.views(), dialect));
    }
    if (Finding f = pipedDownload(parsed, unwrapped, dialect)) return f;
    if (Finding f = substitutedDownload(parsed, dialect)) return f;
    if (definesForkBomb(line)) return QStringLiteral("Fork bomb: starts processes until the system stops");
    for (size_t p = 0; p < parsed.pipelines.size(); ++p) {
        const auto &pipeline = parsed.pipelines[p];
        for (size_t position = 0; position < pipeline.size(); ++position)
            if (Finding f = hiddenRun(pipeline[position], unwrapped.at(p, position), int(position), dialect, depth))
                return f;
    }
    // The database patterns run only over lines that hold one of their words at all.
    // DELETE counts only with FROM, as the pattern has it.
    const quint32 words = asciiWordsIn(line, {"drop", "truncate", "delete", "flush", "dropdatabase", "from"});
    if (((words & 0b000011) || (words & 0b100100) == 0b100100) && matches(sql(), line))
        return QStringLiteral("Deletes database tables or rows");
    if ((words & 0b11000) && matches(wipe(), line)) return QStringLiteral("Deletes all the data of a database");
    for (size_t p = 0; p < parsed.pipelines.size(); ++p)
        for (size_t c = 0; c < parsed.pipelines[p].size(); ++c) {
            const ShellCommand &command = parsed.pipelines[p][c];
            if (Finding f = dialect == Dialect::windows ? windowsRule(command) : posixRule(unwrapped.at(p, c)))
                return f;
            for (const auto &[op, target] : command.redirects)
                if (Finding f = redirection(command, op, target, dialect)) return f;
        }
    for (QStringView substitution : parsed.substitutions)
        if (Finding f = askDangerAt(substitution.toString(), dialect, depth + 1)) return f;
    return std::nullopt;
}

} // namespace danger

std::optional<QString> askDanger(const QString &line, Dialect dialect) { return danger::askDangerAt(line, dialect, 0); }

bool definesForkBomb(const QString &line)
{
    // The bomb's own characters must all be in the line; most lines are passed here.
    if (!line.contains(u'{') || !line.contains(u'|') || !line.contains(u'&')) return false;
    // The line without blanks, quoted parts, escapes and comments, and where its words begin.
    QString compact;
    std::vector<bool> begins;
    bool nextBegins = true;
    const auto keep = [&](QChar c) {
        compact += c;
        begins.push_back(nextBegins);
        nextBegins = false;
    };
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            nextBegins = true;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'\'') {
            const qsizetype close = line.indexOf(u'\'', i + 1);
            i = close < 0 ? n : close;
        } else if (c == u'"') {
            qsizetype k = i + 1;
            while (k < n && line.at(k) != u'"') k += line.at(k) == u'\\' ? 2 : 1;
            i = k;
        } else if (c == u'#' && (i == 0 || QStringLiteral(" \t\r\n;&|(){}").contains(line.at(i - 1)))) {
            const qsizetype eol = line.indexOf(u'\n', i);
            if (eol < 0) break;
            i = eol - 1;
        } else {
            keep(c);
        }
    }
    const auto nameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u':' || c == u'_' || c == u'.' || c == u'-';
    };
    for (qsizetype at = compact.indexOf(QLatin1String("(){")); at >= 0;
         at = compact.indexOf(QLatin1String("(){"), at + 1)) {
        qsizetype start = at;
        while (start > 0 && at - start < 64 && nameChar(compact.at(start - 1))) {
            --start;
            if (begins[size_t(start)]) break;
        }
        if (start == at) continue;
        const QString name = compact.mid(start, at - start);
        if (QStringView(compact).mid(at + 3).startsWith(name + u'|' + name + u'&')) return true;
    }
    return false;
}

bool asksForDanger(const QString &request)
{
    static const QStringList stems = {
        // English
        "delet", "remov", "eras", "wipe", "purg", "prun", "clean", "clear", "kill", "stop", "terminat", "format",
        "reboot", "restart", "shutdown", "shut", "poweroff", "drop", "truncat", "overwrit", "forc", "flush",
        "uninstall", "destroy", "rm", "empty", "reset", "disabl", "unmount", "chmod", "chown", "permission", "block",
        "firewall",
        // Italian
        "cancell", "elimin", "rimuov", "svuot", "pulis", "termin", "uccid", "ferm", "formatt", "riavvi", "spegn",
        "sovrascriv", "forz", "disinstall", "distrugg", "permess",
        // French
        "supprim", "effac", "vider", "nettoy", "tuer", "arret", "redemarr", "eteind", "ecras", "desinstall", "detrui",
        // Spanish
        "borr", "limpi", "vaci", "matar", "mata", "deten", "reinici", "apag", "sobrescrib", "forzar", "desinstal",
        "destru", "permis"};
    for (const QString &word : tldr::words(request))
        for (const QString &stem : stems)
            if (word.startsWith(stem)) return true;
    return false;
}

} // namespace assist
