#include "assist/CommandIndex.h"

#include "assist/TldrIndex.h"
#include "terminal/ShellWords.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace assist {

namespace {

using Json = nlohmann::ordered_json;

const QSet<QString> &keywords()
{
    static const QSet<QString> set{"if",   "then",  "else",  "elif", "fi",   "for",      "in",     "do",
                                   "done", "while", "until", "case", "esac", "function", "select", "{",
                                   "}",    "!",     "[[",    "]]",   "time", "coproc"};
    return set;
}

// Wrappers and how many operands of their own come before the wrapped command.
const QHash<QString, int> &wrappers()
{
    static const QHash<QString, int> map{
        {"sudo", 0},       {"doas", 0},   {"env", 0},    {"nohup", 0},   {"nice", 0},    {"ionice", 0},  {"timeout", 1},
        {"xargs", 0},      {"watch", 0},  {"stdbuf", 0}, {"command", 0}, {"exec", 0},    {"builtin", 0}, {"time", 0},
        {"caffeinate", 0}, {"chroot", 1}, {"flock", 1},  {"setsid", 0},  {"unbuffer", 0}};
    return map;
}

const QSet<QString> &shells()
{
    static const QSet<QString> set{"sh", "bash", "zsh", "dash", "ksh"};
    return set;
}

const QSet<QString> &commonParameters()
{
    static const QSet<QString> set{"verbose",
                                   "debug",
                                   "erroraction",
                                   "warningaction",
                                   "informationaction",
                                   "errorvariable",
                                   "warningvariable",
                                   "informationvariable",
                                   "outvariable",
                                   "outbuffer",
                                   "pipelinevariable",
                                   "whatif",
                                   "confirm",
                                   "progressaction",
                                   "ea",
                                   "wa",
                                   "ia",
                                   "ev",
                                   "wv",
                                   "iv",
                                   "ov",
                                   "ob",
                                   "pv",
                                   "wi",
                                   "cf",
                                   "vb",
                                   "db"};
    return set;
}

const QSet<QString> &cmdletVerbs()
{
    static const QSet<QString> set{
        "add",     "clear",      "close",     "copy",       "enter",   "exit",        "find",      "format",
        "get",     "hide",       "join",      "lock",       "move",    "new",         "open",      "optimize",
        "pop",     "push",       "redo",      "remove",     "rename",  "reset",       "resize",    "search",
        "select",  "set",        "show",      "skip",       "split",   "step",        "switch",    "undo",
        "unlock",  "watch",      "connect",   "disconnect", "read",    "receive",     "send",      "write",
        "backup",  "checkpoint", "compare",   "compress",   "convert", "convertfrom", "convertto", "dismount",
        "edit",    "expand",     "export",    "group",      "import",  "initialize",  "limit",     "merge",
        "mount",   "out",        "publish",   "restore",    "save",    "sync",        "unpublish", "update",
        "debug",   "measure",    "ping",      "repair",     "resolve", "test",        "trace",     "approve",
        "assert",  "build",      "complete",  "confirm",    "deny",    "deploy",      "disable",   "enable",
        "install", "invoke",     "register",  "request",    "restart", "resume",      "start",     "stop",
        "submit",  "suspend",    "uninstall", "unregister", "wait",    "block",       "grant",     "protect",
        "revoke",  "unblock",    "unprotect", "use"};
    return set;
}

const QRegularExpression &rx(const char *pattern)
{
    // Patterns are literals of this file, each compiled once.
    static thread_local QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, QRegularExpression(QString::fromLatin1(pattern)));
    return *it;
}

bool matches(const QString &text, const char *pattern) { return rx(pattern).match(text).hasMatch(); }

// The later result replaces the earlier only when strictly worse.
void worsen(LineCheck &running, const LineCheck &next)
{
    if (int(next.verification) > int(running.verification)) running = next;
}

LineCheck verdict(Verification v, QString reason) { return {v, std::move(reason)}; }

QString text(const Json &value, const char *what)
{
    if (!value.is_string()) throw AssetError(std::string("the command index has a ") + what + " that is not text");
    return QString::fromStdString(value.get<std::string>());
}

OptionSpec specOf(const Json &record)
{
    if (!record.is_object()) throw AssetError("the command index has a record that is not an object");
    OptionSpec spec;
    if (auto it = record.find("c"); it != record.end()) {
        if (!it->is_number()) throw AssetError("the command index has a completeness that is not a number");
        spec.complete = it->get<double>() == 1.0;
    }
    const auto letters = [&](const char *key, QString &into) {
        if (auto it = record.find(key); it != record.end()) into = text(*it, "letter field");
    };
    letters("s", spec.letters);
    letters("a", spec.valueLetters);
    letters("o", spec.optionalValueLetters);
    letters("b", spec.bareLetters);
    if (auto it = record.find("l"); it != record.end()) {
        if (!it->is_object()) throw AssetError("the command index has long options that are not an object");
        for (const auto &[name, arity] : it->items()) {
            if (!arity.is_number_integer() && !arity.is_number_unsigned())
                throw AssetError("the command index has an arity that is not a whole number");
            const QString key = QString::fromStdString(name);
            const int n = arity.get<int>();
            if (!spec.arity.contains(key)) spec.longOptions.emplace_back(key, n);
            spec.arity.insert(key, n);
        }
    }
    if (auto it = record.find("w"); it != record.end()) {
        if (!it->is_array()) throw AssetError("the command index has word options that are not a list");
        for (const auto &word : *it) {
            const QString w = text(word, "word option");
            if (!spec.words.contains(w)) spec.wordOptions << w;
            spec.words.insert(w);
        }
    }
    if (auto it = record.find("p"); it != record.end()) {
        if (!it->is_object()) throw AssetError("the command index has long names that are not an object");
        for (const auto &[letter, name] : it->items()) {
            const QString l = QString::fromStdString(letter);
            if (l.size() != 1) continue;
            spec.longNames.insert(l.front(), text(name, "long name"));
        }
    }
    return spec;
}

bool isWindows(const QString &system) { return system == QLatin1String("windows"); }

terminal::ShellLine read(const QString &line, bool windows)
{
    terminal::ShellReading how;
    how.powershell = windows;
    return terminal::parseShell(line, how);
}

QString nameOf(QStringView word, bool windows)
{
    return terminal::commandName(word, windows ? terminal::NameStyle::windows : terminal::NameStyle::posix);
}

} // namespace

OptionSpec OptionSpec::merged(const OptionSpec &first, const OptionSpec &second)
{
    OptionSpec out = first;
    out.complete = first.complete && second.complete;
    out.letters += second.letters;
    out.valueLetters += second.valueLetters;
    out.optionalValueLetters += second.optionalValueLetters;
    out.bareLetters += second.bareLetters;
    for (const auto &[name, arity] : second.longOptions) {
        if (out.arity.contains(name)) {
            for (auto &entry : out.longOptions)
                if (entry.first == name) entry.second = arity;
        } else {
            out.longOptions.emplace_back(name, arity);
        }
        out.arity.insert(name, arity);
    }
    for (const QString &w : second.wordOptions)
        if (!out.words.contains(w)) {
            out.wordOptions << w;
            out.words.insert(w);
        }
    for (auto it = second.longNames.begin(); it != second.longNames.end(); ++it)
        out.longNames.insert(it.key(), it.value());
    return out;
}

CommandIndex CommandIndex::fromGzip(const QByteArray &bytes) { return fromJson(gunzip(bytes)); }

CommandIndex CommandIndex::fromJson(const QByteArray &json)
{
    Json doc;
    try {
        doc = Json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::exception &) {
        throw AssetError("the command index is not UTF-8 JSON");
    }
    if (!doc.is_object()) throw AssetError("the command index is not a JSON object");
    const auto systems = doc.find("systems");
    if (systems == doc.end() || !systems->is_object()) throw AssetError("the command index has no systems");
    CommandIndex index;
    for (const auto &[system, commands] : systems->items()) {
        if (!commands.is_object()) throw AssetError("the command index has a system that is not an object");
        auto &records = index._systems[QString::fromStdString(system)];
        for (const auto &[command, record] : commands.items())
            records.insert(QString::fromStdString(command), specOf(record));
    }
    if (auto sources = doc.find("sources"); sources != doc.end()) {
        if (!sources->is_object()) throw AssetError("the command index's sources are not an object");
        for (const auto &[key, value] : sources->items()) {
            Q_UNUSED(key);
            text(value, "source");
        }
    }
    return index;
}

QString CommandIndex::systemFor(const std::optional<vault::ServerOs> &os)
{
    if (!os || os->family.isEmpty() || os->family == QLatin1String("linux") || os->family == QLatin1String("unix"))
        return QStringLiteral("linux");
    if (os->family == QLatin1String("macos")) return QStringLiteral("osx");
    if (os->family == QLatin1String("windows")) return QStringLiteral("windows");
    return QStringLiteral("bsd");
}

const OptionSpec *CommandIndex::spec(const QString &system, const QString &command) const
{
    const auto s = _systems.constFind(system);
    if (s == _systems.constEnd()) return nullptr;
    const auto r = s->constFind(command);
    return r == s->constEnd() ? nullptr : &*r;
}

bool CommandIndex::completeFor(const QString &system, const QString &command) const
{
    const OptionSpec *s = spec(system, command);
    return s && s->complete;
}

bool CommandIndex::looksLikeCmdlet(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash == name.size() - 1) return false;
    return cmdletVerbs().contains(name.left(dash)) && matches(name, "^[a-z]+-[a-z0-9]+$");
}

LineCheck CommandIndex::lineCheck(const QString &line, const QString &system, int depth) const
{
    if (depth > 3) return verdict(Verification::unverified, QStringLiteral("nested too deep"));
    const bool windows = isWindows(system);
    const terminal::ShellLine parsed = read(line, windows);
    if (!parsed.complete) return verdict(Verification::rejected, QStringLiteral("a quote or bracket is left open"));
    if (parsed.pipelines.empty()) return verdict(Verification::rejected, QStringLiteral("no command"));
    LineCheck result;
    for (const auto &pipeline : parsed.pipelines)
        for (const auto &command : pipeline) {
            worsen(result, wordsCheck(command.words, system, depth));
            if (result.verification == Verification::rejected) return result;
        }
    for (QStringView view : parsed.substitutions) {
        const QString inner = view.toString();
        if (windows && !matches(inner, "^\\s*[A-Za-z][\\w]*-[A-Za-z]")) continue;
        worsen(result, lineCheck(inner, system, depth + 1));
        if (result.verification == Verification::rejected) return result;
    }
    return result;
}

LineCheck CommandIndex::wordsCheck(QStringList words, const QString &system, int depth) const
{
    const bool windows = isWindows(system);
    if (!windows) {
        while (!words.isEmpty()) {
            const QString &first = words.front();
            const bool assignment = matches(first, "^[A-Za-z_][A-Za-z0-9_]*=");
            const bool keyword = keywords().contains(first) && !wrappers().contains(first);
            if (!assignment && !keyword) break;
            if (first == QLatin1String("for") || first == QLatin1String("case") || first == QLatin1String("select") ||
                first == QLatin1String("function"))
                return {};
            words.removeFirst();
        }
    }
    if (words.isEmpty()) return {};
    const QString first = words.front();
    if (first.startsWith(QLatin1Char('$')) ||
        (windows &&
         (first.startsWith(QLatin1Char('(')) || first.startsWith(QLatin1Char('[')) ||
          first.startsWith(QLatin1Char('"')) || first.startsWith(QLatin1Char('\'')) ||
          first.startsWith(QLatin1Char('@')))))
        return verdict(Verification::unverified, QStringLiteral("runs ") + first);
    const QString name = nameOf(first, windows);
    if (!windows &&
        (name == QLatin1String("[") || name == QLatin1String("test") || name == QLatin1String("true") ||
         name == QLatin1String("false") || name == QLatin1String(":")))
        return {};
    const OptionSpec *record = spec(system, name);
    if (!record) {
        if (windows)
            return looksLikeCmdlet(name)
                ? verdict(Verification::unverified, first + QStringLiteral(" is not in the index"))
                : verdict(Verification::rejected, QStringLiteral("unknown command ") + first);
        if (first.startsWith(QLatin1String("./")) || first.startsWith(QLatin1String("../")) ||
            first.startsWith(QLatin1Char('/')) || first.startsWith(QLatin1String("~/")))
            return verdict(Verification::unverified, QStringLiteral("runs ") + first);
        return verdict(Verification::rejected, QStringLiteral("unknown command ") + first);
    }
    const QStringList args = words.mid(1);
    if (!windows && shells().contains(name)) {
        for (qsizetype i = 0; i + 1 < args.size(); ++i) {
            if (!matches(args[i], "^-[a-z]*c$")) continue;
            LineCheck result = options(name, *record, args.mid(0, i + 1), system, depth, false).first;
            worsen(result, lineCheck(args[i + 1], system, depth + 1));
            return result;
        }
    }
    OptionSpec merged;
    const OptionSpec *used = record;
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1Char('-'))) continue;
        const QString key = name + QLatin1Char(' ') + (windows ? arg.toLower() : arg);
        if (const OptionSpec *sub = spec(system, key)) {
            merged = OptionSpec::merged(*record, *sub);
            used = &merged;
        }
        break;
    }
    const auto wrapper = wrappers().constFind(name);
    if (wrapper == wrappers().constEnd()) return options(name, *used, args, system, depth, false).first;

    auto walked = options(name, *used, args, system, depth, true);
    const LineCheck own = walked.first;
    QStringList rest = walked.second;
    if (name == QLatin1String("sudo") || name == QLatin1String("doas")) {
        const qsizetype leading = args.size() - rest.size();
        for (qsizetype i = 0; i < leading; ++i)
            if (args[i].startsWith(QLatin1Char('-')) &&
                matches(args[i], "^-[a-zA-Z]*[elvkK]|^--(edit|list|validate|reset-timestamp|remove-timestamp)$"))
                return own;
    }
    rest = rest.mid(std::min<qsizetype>(*wrapper, rest.size()));
    if (name == QLatin1String("env"))
        while (!rest.isEmpty() && rest.front().contains(QLatin1Char('='))) rest.removeFirst();
    if (rest.isEmpty()) return own;
    LineCheck result = own;
    if (rest.size() == 1 && rest.front().contains(QLatin1Char(' ')))
        worsen(result, lineCheck(rest.front(), system, depth + 1));
    else worsen(result, wordsCheck(rest, system, depth + 1));
    return result;
}

std::pair<LineCheck, QStringList> CommandIndex::options(const QString &command, const OptionSpec &spec,
                                                        const QStringList &words, const QString &system, int depth,
                                                        bool stopAtPositional) const
{
    LineCheck result;
    const auto unknown = [&](const QString &word) {
        worsen(result,
               spec.complete
                   ? verdict(Verification::rejected,
                             command + QStringLiteral(" has no option ") + word + QStringLiteral(" on this system"))
                   : verdict(Verification::unverified,
                             word + QStringLiteral(" of ") + command + QStringLiteral(" is not in the index")));
    };
    const auto positional = [&](qsizetype i) -> std::optional<std::pair<LineCheck, QStringList>> {
        if (stopAtPositional) return std::pair{result, words.mid(i)};
        return std::nullopt;
    };

    if (isWindows(system)) {
        const bool cmdlet = command.contains(QLatin1Char('-'));
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString &word = words[i];
            bool isPositional = word.size() < 2;
            if (!isPositional && !matches(word, "^-[A-Za-z?]"))
                isPositional = cmdlet || !matches(word, "^/[A-Za-z?][\\w\\-]*(:.*)?$");
            if (isPositional) {
                if (auto done = positional(i)) return *done;
                continue;
            }
            const QString name = word.mid(1).section(QLatin1Char(':'), 0, 0).toLower();
            bool accepted = spec.words.contains(name) || (cmdlet && commonParameters().contains(name));
            if (!accepted && cmdlet)
                accepted = std::count_if(spec.wordOptions.begin(), spec.wordOptions.end(),
                                         [&](const QString &w) { return w.startsWith(name); }) == 1;
            if (!accepted) unknown(word);
        }
        return {result, {}};
    }

    const bool linux = system == QLatin1String("linux");
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        if (word == QLatin1String("--")) return {result, stopAtPositional ? words.mid(i + 1) : QStringList()};
        const bool number = matches(word, "^-\\d");
        if (word == QLatin1String("-") || !word.startsWith(QLatin1Char('-')) ||
            (number && !spec.letters.contains(word[1]))) {
            if (i == 0 && (command == QLatin1String("ps") || command == QLatin1String("tar")) &&
                !spec.bareLetters.isEmpty() && matches(word, "^[A-Za-z]+$")) {
                const bool all = std::all_of(word.begin(), word.end(),
                                             [&](QChar c) { return spec.bareLetters.contains(c); });
                if (all) continue;
                if (command == QLatin1String("ps")) {
                    unknown(word);
                    continue;
                }
            }
            if (number) continue;
            if (auto done = positional(i)) return *done;
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const QString name = word.mid(2).section(QLatin1Char('='), 0, 0);
            std::optional<int> arity;
            if (auto it = spec.arity.constFind(name); it != spec.arity.constEnd()) arity = *it;
            if (!arity && linux && spec.complete && name.size() >= 3) {
                const QString *only = nullptr;
                int count = 0;
                for (const auto &entry : spec.longOptions)
                    if (entry.first.startsWith(name)) {
                        ++count;
                        only = &entry.first;
                    }
                if (count == 1) arity = spec.arity.value(*only);
            }
            if (!arity) {
                unknown(QStringLiteral("--") + name);
                continue;
            }
            if (*arity == 1 && !word.contains(QLatin1Char('='))) ++i;
            continue;
        }
        const QString body = word.mid(1);
        if (spec.words.contains(body)) {
            if (command == QLatin1String("find") &&
                (body == QLatin1String("exec") || body == QLatin1String("execdir") || body == QLatin1String("ok") ||
                 body == QLatin1String("okdir"))) {
                qsizetype end = i + 1;
                while (end < words.size() && words[end] != QLatin1String(";") && words[end] != QLatin1String("+"))
                    ++end;
                const QStringList inner = words.mid(i + 1, end - i - 1);
                if (!inner.isEmpty()) worsen(result, wordsCheck(inner, system, depth + 1));
                i = end;
            }
            continue;
        }
        if ((command == QLatin1String("kill") || command == QLatin1String("pkill") ||
             command == QLatin1String("killall") || command == QLatin1String("skill") ||
             command == QLatin1String("timeout")) &&
            matches(body, "^(SIG)?[A-Z][A-Z0-9+\\-]*$"))
            continue;
        if (command == QLatin1String("chmod") && matches(body, "^[rwxXst]+$")) continue;
        if (command == QLatin1String("chattr") && matches(body, "^[aAcCdDeFijmPsStTux]+$")) continue;
        for (qsizetype j = 0; j < body.size(); ++j) {
            const QChar c = body[j];
            if (!spec.letters.contains(c)) {
                unknown(word);
                break;
            }
            if (spec.valueLetters.contains(c)) {
                if (j == body.size() - 1) ++i;
                break;
            }
            if (spec.optionalValueLetters.contains(c)) break;
            if (j + 1 < body.size()) {
                const QChar next = body[j + 1];
                if (next.isDigit() || next == QLatin1Char('.') || next == QLatin1Char(',') || next == QLatin1Char(':'))
                    break;
            }
        }
    }
    return {result, {}};
}

QString CommandIndex::signature(const QString &line, const QString &system) const
{
    const bool windows = isWindows(system);
    QStringList parts;
    for (const auto &command : read(line, windows).commands()) {
        if (command.words.isEmpty()) continue;
        const QString name = nameOf(command.words.front(), windows);
        const OptionSpec *record = spec(system, name);
        QSet<QString> names;
        for (qsizetype i = 1; i < command.words.size(); ++i) {
            const QString word = command.words[i].toString();
            if (windows) {
                if (word.startsWith(QLatin1Char('-')) || word.startsWith(QLatin1Char('/')))
                    names.insert(word.mid(1).section(QLatin1Char(':'), 0, 0).toLower());
                continue;
            }
            if (word.startsWith(QLatin1String("--"))) {
                names.insert(word.mid(2).section(QLatin1Char('='), 0, 0));
                continue;
            }
            if (!word.startsWith(QLatin1Char('-')) || word.size() < 2 || matches(word, "^-\\d")) continue;
            const QString body = word.mid(1);
            if (!record || record->words.contains(body)) {
                names.insert(body);
                continue;
            }
            for (const QChar c : body) {
                names.insert(record->longNames.value(c, QString(c)));
                if (record->valueLetters.contains(c) || record->optionalValueLetters.contains(c)) break;
            }
        }
        QStringList sorted(names.begin(), names.end());
        std::sort(sorted.begin(), sorted.end());
        parts << (name + QLatin1Char(' ') + sorted.join(QLatin1Char(' '))).trimmed();
    }
    return parts.join(QStringLiteral(" | "));
}

std::optional<QString> CommandIndex::describeOptions(const QString &system, const QString &command,
                                                     const QSet<QString> &preferred) const
{
    const OptionSpec *record = spec(system, command);
    if (!record || !record->complete) return std::nullopt;
    const auto skipped = [](const QString &name) {
        return name == QLatin1String("help") || name == QLatin1String("version") || name == QLatin1String("usage");
    };
    QStringList entries;
    QSet<QString> reached;
    for (const QString &name : record->longNames) reached.insert(name);
    for (const QChar letter : record->letters) {
        const auto longName = record->longNames.constFind(letter);
        if (longName != record->longNames.constEnd()) {
            if (skipped(*longName)) continue;
            entries << QStringLiteral("-%1/--%2%3")
                           .arg(letter, *longName,
                                record->arity.value(*longName) == 1 ? QStringLiteral("=<value>") : QString());
        } else {
            entries << QStringLiteral("-%1%2").arg(letter).arg(
                record->valueLetters.contains(letter) ? QStringLiteral(" <value>") : QString());
        }
    }
    for (const auto &[name, arity] : record->longOptions) {
        if (reached.contains(name) || skipped(name)) continue;
        entries << QStringLiteral("--") + name + (arity == 1 ? QStringLiteral("=<value>") : QString());
    }
    for (const QString &w : record->wordOptions) entries << QStringLiteral("-") + w;
    if (!preferred.isEmpty()) {
        const auto named = [&](const QString &entry) {
            const auto m = rx("^-([A-Za-z0-9])(?:/--([\\w\\-]+))?|^--([\\w\\-]+)|^-(\\w+)").match(entry);
            if (!m.hasMatch()) return false;
            for (int g = 1; g <= 4; ++g)
                if (!m.captured(g).isEmpty() && preferred.contains(m.captured(g))) return true;
            return false;
        };
        std::stable_partition(entries.begin(), entries.end(), named);
    }
    QString out;
    for (const QString &entry : entries) {
        if (out.size() + entry.size() + 2 > 240) {
            out += QStringLiteral(", ...");
            break;
        }
        if (!out.isEmpty()) out += QStringLiteral(", ");
        out += entry;
    }
    return out;
}

} // namespace assist
