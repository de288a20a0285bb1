#include "assist/Unwrap.h"

#include "assist/DangerWords.h"
#include "terminal/ShellWords.h"

#include <QHash>
#include <QRegularExpression>

namespace assist::danger {
namespace {

using terminal::commandName;
using terminal::commandNameIn;
using terminal::NameStyle;

struct WrapperSpec {
    Options withValue;
    int plainWords = 0;
};

// The wrappers by name: a quick look at every command's first word rules out most of them.
class WrapperTable {
public:
    void insert(const char *name, WrapperSpec spec)
    {
        _names.push_back(name);
        _specs.push_back(std::move(spec));
    }
    void seal() { _set.emplace(_names); }
    const WrapperSpec *find(QStringView name) const
    {
        const int at = _set->indexOf(name);
        return at < 0 ? nullptr : &_specs[size_t(at)];
    }

private:
    std::vector<const char *> _names;
    std::vector<WrapperSpec> _specs;
    std::optional<NameSet> _set;
};

const WrapperSpec *wrapperSpec(QStringView name)
{
    static const WrapperTable specs = [] {
        WrapperTable t;
        const WrapperSpec sudo{{"-u", "--user",   "-g", "--group",      "-h",           "--host",
                                "-p", "--prompt", "-C", "--close-from", "-T",           "--command-timeout",
                                "-r", "--role",   "-t", "--type",       "-U",           "--other-user",
                                "-D", "--chdir",  "-R", "--chroot",     "--login-class"},
                               0};
        t.insert("sudo", sudo);
        t.insert("doas", sudo);
        t.insert("env", {{"-u", "--unset", "-C", "--chdir", "-S", "--split-string"}, 0});
        for (const char *plain : {"command", "builtin", "nohup", "setsid", "busybox", "unbuffer", "chronic"})
            t.insert(plain, {});
        t.insert("exec", {{"-a"}, 0});
        t.insert("time", {{"-f", "--format", "-o", "--output"}, 0});
        t.insert("nice", {{"-n", "--adjustment"}, 0});
        t.insert("ionice", {{"-c", "--class", "-n", "--classdata", "-p", "--pid"}, 0});
        t.insert("stdbuf", {{"-i", "--input", "-o", "--output", "-e", "--error"}, 0});
        t.insert("timeout", {{"-k", "--kill-after", "-s", "--signal"}, 1});
        t.insert("watch", {{"-n", "--interval"}, 0});
        t.insert("xargs",
                 {{"-I", "-L", "-n", "-P", "-d", "-E", "-s", "-a", "--replace", "--max-lines", "--max-args",
                   "--max-procs", "--delimiter", "--arg-file"},
                  0});
        t.insert(
            "runuser",
            {{"-u", "--user", "-g", "--group", "-G", "--supp-group", "-s", "--shell", "-w", "--whitelist-environment"},
             0});
        t.insert("pkexec", {{"--user"}, 0});
        t.insert("chroot", {{"--userspec", "--groups"}, 1});
        t.insert("flock", {{"-w", "--timeout", "-E", "--conflict-exit-code"}, 1});
        t.insert("nsenter", {{"-t", "--target", "-S", "--setuid", "-G", "--setgid", "-r", "--root", "-w", "--wd"}, 0});
        t.insert("unshare",
                 {{"-S", "--setuid", "-G", "--setgid", "-R", "--root", "-w", "--wd", "--propagation", "--setgroups",
                   "--map-user", "--map-group", "--map-users", "--map-groups"},
                  0});
        t.insert("setpriv",
                 {{"--reuid", "--regid", "--groups", "--inh-caps", "--ambient-caps", "--bounding-set", "--securebits",
                   "--pdeathsig", "--selinux-label", "--apparmor-profile", "--landlock-access", "--landlock-rule"},
                  0});
        for (const char *one : {"taskset", "chrt", "faketime"}) t.insert(one, {{}, 1});
        t.insert("caffeinate", {{"-t", "-w"}, 0});
        t.insert("arch", {{"-arch", "-e", "-d"}, 0});
        const WrapperSpec trace{{"-o", "-p", "-e", "-s", "-u", "-E", "-a", "-I", "-b", "-P", "-S", "-O", "-X", "-U"},
                                0};
        t.insert("strace", trace);
        t.insert("ltrace", trace);
        t.insert("systemd-run",
                 {{"-u", "--unit", "-p", "--property", "--description", "--slice", "-E", "--setenv", "--uid", "--gid",
                   "--working-directory", "-H", "--host", "-M", "--machine", "--on-calendar", "--on-active", "--nice",
                   "--service-type"},
                  0});
        t.seal();
        return t;
    }();
    return specs.find(name);
}

// "NAME=" or "NAME+=": a letter or "_", then word characters (\\w as Unicode has it). Read by hand, as
// every word of every checked command passes here.
bool assignment(QStringView word)
{
    const qsizetype n = word.size();
    if (n < 2) return false;
    const QChar first = word.at(0);
    if (!((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z') || first == u'_')) return false;
    qsizetype i = 1;
    const auto wordChar = [](QChar c) {
        if (c.unicode() < 128) return c.isLetterOrNumber() || c == u'_';
        const QChar::Category k = c.category();
        return c.isLetterOrNumber() || k == QChar::Mark_NonSpacing || k == QChar::Punctuation_Connector;
    };
    while (i < n && wordChar(word.at(i))) ++i;
    if (i < n && word.at(i) == u'+') ++i;
    return i < n && word.at(i) == u'=';
}

bool keyword(QStringView word)
{
    static const NameSet words = {"then", "do", "else", "elif", "if", "while", "until", "!", "{", "}", "coproc"};
    return words.contains(word);
}

QString joined(const WordList &words, qsizetype from) { return words.mid(from).join(u' '); }
std::optional<QString> joinedOrNone(const WordList &words, qsizetype from)
{
    if (from >= words.size()) return std::nullopt;
    return joined(words, from);
}

// Walks leading options: a short word ending in "c" (-c, -lc…) hands over the next word.
std::optional<QString> shellScriptArgument(const WordList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--") || !w.startsWith(u'-')) return std::nullopt;
        if (w.startsWith(QLatin1String("--"))) continue;
        if (w.endsWith(u'c'))
            return i + 1 < args.size() ? std::optional<QString>(args.at(i + 1).toString()) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> flockLine(const WordList &args)
{
    static const Options withValue = {"-w", "--wait", "--timeout", "-E", "--conflict-exit-code"};
    qsizetype i = 0;
    while (i < args.size()) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!w.startsWith(u'-') || w == QLatin1String("-")) break;
        i += takesValue(w, withValue) ? 2 : 1;
    }
    // args[i] is the lock file.
    if (i + 1 < args.size() && (args.at(i + 1) == QLatin1String("-c") || args.at(i + 1) == QLatin1String("--command")))
        return i + 2 < args.size() ? std::optional<QString>(args.at(i + 2).toString()) : std::nullopt;
    return std::nullopt;
}

std::optional<QString> commandOption(QStringView name, const WordList &args)
{
    if (name == QLatin1String("flock")) return flockLine(args);
    const bool su = name != QLatin1String("script");
    const QString valueLetters = su ? QStringLiteral("gGswu") : QStringLiteral("mEIOBTo");
    static const QStringList suLongValues = {"user", "group", "supp-group", "shell", "whitelist-environment"};
    bool userNamed = false;
    bool plainSeen = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--")) {
            if (!su || userNamed) return std::nullopt;
            WordList rest = args.mid(i + 1);
            if (!plainSeen && !rest.isEmpty()) rest = rest.mid(1);
            return shellScriptArgument(rest);
        }
        if (w.startsWith(QLatin1String("--"))) {
            const qsizetype eq = w.indexOf(u'=');
            const QStringView long_ = w.mid(2, eq < 0 ? -1 : eq - 2);
            const bool command = !long_.isEmpty() &&
                (QStringLiteral("command").startsWith(long_) ||
                 (su && long_.size() >= 2 && QStringLiteral("session-command").startsWith(long_)));
            if (command) {
                if (eq >= 0) return w.mid(eq + 1).toString();
                return i + 1 < args.size() ? std::optional<QString>(args.at(i + 1).toString()) : std::nullopt;
            }
            if (su && eq < 0 && !long_.isEmpty()) {
                for (const QString &option : suLongValues) {
                    if (!option.startsWith(long_)) continue;
                    if (option == QLatin1String("user")) userNamed = true;
                    ++i;
                    break;
                }
            }
            continue;
        }
        if (w.startsWith(u'-') && w.size() >= 2) {
            for (qsizetype k = 1; k < w.size(); ++k) {
                const QChar letter = w.at(k);
                if (letter == u'c') {
                    if (k + 1 < w.size()) return w.mid(k + 1).toString();
                    return i + 1 < args.size() ? std::optional<QString>(args.at(i + 1).toString()) : std::nullopt;
                }
                if (valueLetters.contains(letter)) {
                    if (su && letter == u'u') userNamed = true;
                    if (k + 1 == w.size()) ++i;
                    break;
                }
            }
            continue;
        }
        if (w != QLatin1String("-")) plainSeen = true;
    }
    return std::nullopt;
}

std::optional<QString> sgLine(WordList args)
{
    if (!args.isEmpty() && args.first() == QLatin1String("-")) args = args.mid(1);
    if (args.size() < 2) return std::nullopt;
    args = args.mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("-c")) args = args.mid(1);
    if (args.isEmpty()) return std::nullopt;
    return args.join(u' ');
}

std::optional<QString> envSplitString(const WordList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--") || w == QLatin1String("-")) return std::nullopt;
        if (assignment(w)) continue;
        if (!w.startsWith(u'-')) return std::nullopt;
        std::optional<QString> string;
        qsizetype after = i + 1;
        if (w.startsWith(QLatin1String("--"))) {
            const qsizetype eq = w.indexOf(u'=');
            const QStringView long_ = w.mid(2, eq < 0 ? -1 : eq - 2);
            if (!long_.isEmpty() && QStringLiteral("split-string").startsWith(long_)) {
                if (eq >= 0) {
                    string = w.mid(eq + 1).toString();
                } else if (i + 1 < args.size()) {
                    string = args.at(i + 1).toString();
                    after = i + 2;
                } else {
                    return std::nullopt;
                }
            } else if (eq < 0 && !long_.isEmpty() &&
                       (QStringLiteral("unset").startsWith(long_) || QStringLiteral("chdir").startsWith(long_))) {
                ++i;
            }
        } else {
            for (qsizetype k = 1; k < w.size(); ++k) {
                const QChar letter = w.at(k);
                if (letter == u'S') {
                    if (k + 1 < w.size()) {
                        string = w.mid(k + 1).toString();
                    } else if (i + 1 < args.size()) {
                        string = args.at(i + 1).toString();
                        after = i + 2;
                    } else {
                        return std::nullopt;
                    }
                    break;
                }
                if (letter == u'u' || letter == u'C' || letter == u'P') {
                    if (k + 1 == w.size()) ++i;
                    break;
                }
            }
        }
        if (string) {
            if (after < args.size()) return *string + u' ' + joined(args, after);
            return string;
        }
    }
    return std::nullopt;
}

std::optional<QString> watchLine(const WordList &args)
{
    static const Options withValue = {"-n", "--interval", "-q", "--equexit"};
    qsizetype i = 0;
    while (i < args.size()) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--")) {
            ++i;
            break;
        }
        if (!w.startsWith(u'-') || w == QLatin1String("-")) break;
        if (w == QLatin1String("--exec")) return std::nullopt;
        if (!w.startsWith(QLatin1String("--"))) {
            for (qsizetype k = 1; k < w.size(); ++k) {
                if (w.at(k) == u'x') return std::nullopt; // run directly, no shell line
                if (w.at(k) == u'n' || w.at(k) == u'q') break;
            }
        }
        i += takesValue(w, withValue) ? 2 : 1;
    }
    return joinedOrNone(args, i);
}

std::optional<QString> sshRemoteCommand(const WordList &args)
{
    static const QString valueLetters = QStringLiteral("bBcDEeFIiJLlmOoPpQRSWw");
    // The number of words an option takes up, or 0 when it ends the options.
    const auto optionWords = [](QStringView w) -> int {
        if (w.size() < 2) return 0;
        if (w.startsWith(QLatin1String("--"))) return 1;
        for (qsizetype k = 1; k < w.size(); ++k)
            if (valueLetters.contains(w.at(k))) return k + 1 == w.size() ? 2 : 1;
        return 1;
    };
    qsizetype i = 0;
    while (i < args.size() && args.at(i).startsWith(u'-')) {
        const int n = optionWords(args.at(i));
        if (n == 0) return std::nullopt;
        i += n;
    }
    if (i >= args.size()) return std::nullopt;
    ++i; // the host
    while (i < args.size() && args.at(i).startsWith(u'-')) {
        const QStringView w = args.at(i);
        if (w == QLatin1String("--")) {
            ++i;
            break;
        }
        const int n = optionWords(w);
        if (n == 0) break;
        i += n;
    }
    return joinedOrNone(args, i);
}

} // namespace

std::optional<QString> shellLine(const WordList &words)
{
    if (words.isEmpty()) return std::nullopt;
    const QStringView name = commandNameIn(words.first());
    static const NameSet carriers = {"su", "runuser", "flock", "script", "sg", "env", "watch", "ssh"};
    if (!carriers.contains(name)) return std::nullopt;
    const WordList args = words.mid(1);
    if (name == QLatin1String("su") || name == QLatin1String("runuser") || name == QLatin1String("flock") ||
        name == QLatin1String("script"))
        return commandOption(name, args);
    if (name == QLatin1String("sg")) return sgLine(args);
    if (name == QLatin1String("env")) return envSplitString(args);
    if (name == QLatin1String("watch")) return watchLine(args);
    if (name == QLatin1String("ssh")) return sshRemoteCommand(args);
    return std::nullopt;
}

// Every step drops words at the front: the walk counts them and the result is one part of `words`.
WordList unwrapPosix(WordList words)
{
    qsizetype at = 0;
    const qsizetype n = words.size();
    while (at < n) {
        const QStringView first = words.at(at);
        if (keyword(first) || assignment(first)) {
            ++at;
            continue;
        }
        const QStringView name = commandNameIn(first);
        const WrapperSpec *spec = wrapperSpec(name);
        if (!spec || shellLine(words.mid(at))) break;
        const bool env = name == QLatin1String("env");
        ++at;
        int plain = spec->plainWords;
        bool again = false;
        while (at < n && !again) {
            const QStringView w = words.at(at);
            if (w == QLatin1String("--")) {
                ++at;
                again = true;
            } else if (w.startsWith(u'-') && w.size() >= 2) {
                ++at;
                if (at < n && takesValue(w, spec->withValue)) ++at;
            } else if (env && assignment(w)) {
                ++at;
            } else if (plain > 0) {
                ++at;
                --plain;
            } else {
                again = true;
            }
        }
    }
    return at == 0 ? std::move(words) : words.mid(at);
}

WordList unwrap(WordList words, Dialect dialect)
{
    for (;;) {
        const qsizetype before = words.size();
        if (dialect == Dialect::posix) {
            if (words.size() >= 4 && words.at(0) == QLatin1String("case") && words.at(2) == QLatin1String("in"))
                words = words.mid(3);
            while (!words.isEmpty()) {
                const QStringView w = words.first();
                if (!w.endsWith(u')') || w.startsWith(u'(') || w.contains(QLatin1String("$(")) ||
                    w.contains(QLatin1String("<(")))
                    break;
                words = words.mid(1);
            }
            words = unwrapPosix(std::move(words));
        } else {
            while (!words.isEmpty() &&
                   oneOf(commandName(words.first(), NameStyle::windows),
                         {"sudo",    "doas",    "env",      "nohup",      "nice",    "ionice",  "timeout",
                          "xargs",   "command", "exec",     "time",       "stdbuf",  "watch",   "pkexec",
                          "runuser", "setsid",  "unbuffer", "caffeinate", "chronic", "busybox", "chroot",
                          "flock",   "strace",  "ltrace",   "builtin"}))
                words = words.mid(1);
        }
        if (words.size() == before) return words;
    }
}

} // namespace assist::danger
