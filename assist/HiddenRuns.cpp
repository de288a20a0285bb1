#include "assist/DangerRules.h"
#include "assist/DangerWords.h"
#include "terminal/ShellWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace assist::danger {
namespace {

using terminal::ShellCommand;

bool shell(QStringView name)
{
    static const NameSet names = {"sh", "bash", "zsh", "dash", "ksh", "fish", "csh", "tcsh", "ash", "busybox"};
    return names.contains(name);
}

// One of the interpreters, perhaps with a version of digits and dots ("python3.11"); checked by
// hand because it runs for every command of every line.
bool scriptInterpreter(QStringView name)
{
    // The version's characters from the end, then the rest must be one of the names.
    qsizetype base = name.size();
    while (base > 0 && ((name[base - 1] >= u'0' && name[base - 1] <= u'9') || name[base - 1] == u'.')) --base;
    const QStringView head = name.left(base);
    static const NameSet names = {"python", "perl", "ruby", "node", "php", "deno", "bun", "lua", "osascript"};
    return names.contains(head);
}

bool powershell(QStringView name) { return name == QLatin1String("powershell") || name == QLatin1String("pwsh"); }

bool deletingCode(QStringView code)
{
    static const QRegularExpression pattern(
        QStringLiteral("rmtree|unlink|rmdir|remove\\s*\\(|removedirs|rm_r|rm_rf|rmsync|fs\\.rm\\b|rimraf|truncate|"
                       "os\\.system|subprocess|popen|system\\s*\\(|\\bsystem\\s+[\"'$]|exec\\s*\\(|execsync|spawn|"
                       "child_process|`|do shell script"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(code).hasMatch();
}

// An option word of at least two characters that abbreviates `option` ("-c" for "-command").
bool shortOf(QStringView word, QStringView option, int least = 2)
{
    return word.size() >= least && option.startsWith(word, Qt::CaseInsensitive);
}

class Run {
public:
    Run(const ShellCommand &command, int position, Dialect dialect, int depth)
        : _command(command), _position(position), _dialect(dialect), _depth(depth)
    { }

    Finding check(const WordList &words)
    {
        if (words.isEmpty()) return std::nullopt;
        _args = words.mid(1);
        const bool posix = _dialect == Dialect::posix;
        if (posix) {
            if (const auto inner = shellLine(words))
                if (Finding f = askDangerAt(*inner, Dialect::posix, _depth + 1)) return f;
        }
        const QStringView first = words.first();
        // One pass over the name: a backtick or "$(" anywhere, or, with arguments, a pattern or
        // variable character.
        bool substituted = first.startsWith(u'$');
        bool pattern = false;
        for (qsizetype i = 0; i < first.size() && !substituted; ++i) {
            const QChar c = first[i];
            substituted = c == u'`' || (c == u'$' && i + 1 < first.size() && first[i + 1] == u'(');
            pattern = pattern || c == u'$' || c == u'*' || c == u'?' || c == u'[' || c == u'{';
        }
        const bool unknownName = substituted ||
            (posix && words.size() >= 2 && first != QLatin1String("[") && first != QLatin1String("[[") && pattern);
        if (unknownName) return QStringLiteral("Runs a program whose name is only known when it runs");
        QString storage;
        QStringView name = posix ? lowered(terminal::commandNameIn(first), storage)
                                 : (storage = terminal::commandName(first, terminal::NameStyle::windows));
        if (name.endsWith(QLatin1String(".exe"))) name.chop(4);
        return byName(name);
    }

private:
    Finding examine(const std::optional<QString> &line, Dialect dialect) const
    {
        if (!line) return std::nullopt;
        return askDangerAt(*line, dialect, _depth + 1);
    }

    std::optional<QString> after(qsizetype index) const
    {
        if (index < 0 || index + 1 >= _args.size()) return std::nullopt;
        return _args.mid(index + 1).join(u' ');
    }

    std::optional<QString> inlineOf(const QStringList &options) const
    {
        for (qsizetype i = 0; i < _args.size(); ++i)
            if (options.contains(_args.at(i), Qt::CaseInsensitive)) return after(i);
        return std::nullopt;
    }

    std::optional<QString> clustered(QStringView letters) const
    {
        static const QRegularExpression cluster(QStringLiteral("^-[A-Za-z]+$"));
        for (qsizetype i = 0; i < _args.size(); ++i) {
            const QStringView a = _args.at(i);
            if (a.size() > 2 && cluster.match(a).hasMatch() && letters.contains(a.back())) return after(i);
        }
        return std::nullopt;
    }

    template<typename Test> bool anyArg(Test test) const { return std::any_of(_args.begin(), _args.end(), test); }

    Finding byName(QStringView name) const;
    Finding windowsOnly(QStringView name) const;
    Finding fileOperations(QStringView name) const;

    const ShellCommand &_command;
    const int _position;
    const Dialect _dialect;
    const int _depth;
    WordList _args;
};

Finding Run::byName(QStringView name) const
{
    const Dialect here = _dialect;
    // Every POSIX name a check below asks for, found at once by hash: most commands run none of
    // them. Windows lines also have the names of their own checks.
    static const NameSet named = {"eval",  "trap", "source",  ".",    "alias",  "cmd",        "awk",   "gawk",
                                  "mawk",  "nawk", "busybox", "nc",   "ncat",   "netcat",     "socat", "tee",
                                  "rsync", "mv",   "cp",      "cat",  "sh",     "bash",       "zsh",   "dash",
                                  "ksh",   "fish", "csh",     "tcsh", "ash",    "powershell", "pwsh",  "curl",
                                  "wget",  "scp",  "sftp",    "ftp",  "telnet", "http",       "https"};
    if (here == Dialect::posix && !named.contains(name) && !scriptInterpreter(name)) return std::nullopt;
    if (name == QLatin1String("eval") || (name == QLatin1String("trap") && !_args.isEmpty())) {
        const QString line = (name == QLatin1String("eval") ? _args.join(u' ') : _args.first().toString()).trimmed();
        const bool substitution = (line.startsWith(QLatin1String("$(")) && line.endsWith(u')')) ||
            (line.size() >= 2 && line.startsWith(u'`') && line.endsWith(u'`'));
        if (!substitution)
            if (Finding f = examine(line, here)) return f;
    }
    if (name == QLatin1String("source") || name == QLatin1String(".")) {
        if (_position > 0 ||
            anyArg([](QStringView a) { return a.startsWith(QLatin1String("<(")) || a == QLatin1String("/dev/stdin"); }))
            return QStringLiteral("Runs a script it reads from its input");
    }
    if (name == QLatin1String("alias")) {
        for (QStringView a : _args) {
            const qsizetype eq = a.indexOf(u'=');
            if (eq >= 0)
                if (Finding f = examine(a.mid(eq + 1).toString(), here)) return f;
        }
    }
    const bool isShell = shell(name);
    const bool isScript = scriptInterpreter(name);
    const bool isPowershell = powershell(name);
    if (isShell || isScript || isPowershell) {
        const bool hasScript = anyArg([](QStringView a) { return !a.startsWith(u'-'); });
        const bool piped = _position > 0 ||
            std::any_of(_command.redirects.begin(), _command.redirects.end(),
                        [](const auto &r) { return r.first.startsWith(u'<'); });
        const bool fromInput = anyArg([](QStringView a) {
                                   return a.startsWith(QLatin1String("<(")) || a.startsWith(QLatin1String("=("));
                               }) ||
            (piped && !hasScript) ||
            (piped && anyArg([](QStringView a) { return a == QLatin1String("-") || a == QLatin1String("-s"); }));
        if (fromInput) return QStringLiteral("Runs a script it reads from its input");
    }
    if (isShell) {
        std::optional<QString> line = inlineOf({"-c", "-lc", "-ic", "-xc", "-ec"});
        if (!line) line = clustered(QStringLiteral("c"));
        if (Finding f = examine(line, Dialect::posix)) return f;
    }
    if (name == QLatin1String("cmd"))
        if (Finding f = examine(inlineOf({"/c", "/k", "/r"}), Dialect::windows)) return f;
    if (isPowershell) {
        if (anyArg([](QStringView a) {
                return a.compare(QLatin1String("-ec"), Qt::CaseInsensitive) == 0 ||
                    shortOf(a, QStringLiteral("-encodedcommand"));
            }))
            return QStringLiteral("Runs an encoded script that cannot be read");
        for (qsizetype i = 0; i < _args.size(); ++i) {
            if (!shortOf(_args.at(i), QStringLiteral("-command"))) continue;
            if (Finding f = examine(after(i), Dialect::windows)) return f;
            break;
        }
    }
    if (here == Dialect::windows)
        if (Finding f = windowsOnly(name)) return f;
    if (isScript) {
        std::optional<QString> code;
        for (qsizetype i = 0; i < _args.size() && !code; ++i) {
            static const QStringList options = {"-c", "-e", "-E", "-r", "--eval", "-p"};
            if (options.contains(_args.at(i))) {
                code = after(i);
                break;
            }
        }
        if (!code) code = clustered(QStringLiteral("eE"));
        if (code && deletingCode(*code)) return QStringLiteral("Runs code that can delete files or run other commands");
    }
    if (oneOf(name, {"awk", "gawk", "mawk", "nawk", "busybox"}) && anyArg([](QStringView a) {
            return a.contains(QLatin1String("system(")) || a.contains(QLatin1String("| \"")) ||
                a.contains(QLatin1String("|&"));
        }))
        return QStringLiteral("Runs code that can delete files or run other commands");
    if (oneOf(name, {"nc", "ncat", "netcat"}) && flags(_args).any({"e", "c", "exec", "sh-exec", "lua-exec"}))
        return QStringLiteral("Gives a shell to whoever connects");
    if (name == QLatin1String("socat") && anyArg([](QStringView a) {
            return a.startsWith(QLatin1String("exec:"), Qt::CaseInsensitive) ||
                a.startsWith(QLatin1String("system:"), Qt::CaseInsensitive);
        }))
        return QStringLiteral("Gives a shell to whoever connects");
    return fileOperations(name);
}

Finding Run::windowsOnly(QStringView name) const
{
    std::optional<QString> line;
    if (name == QLatin1String("iex") || name == QLatin1String("invoke-expression")) {
        QStringList plain;
        for (QStringView a : _args)
            if (!a.startsWith(u'-')) plain << a.toString();
        line = plain.join(u' ');
    } else if (name == QLatin1String("invoke-command") || name == QLatin1String("icm")) {
        for (qsizetype i = 0; i < _args.size(); ++i) {
            if (!shortOf(_args.at(i), QStringLiteral("-scriptblock"), 3)) continue;
            QString block = _args.mid(i + 1).join(u' ').trimmed();
            if (block.startsWith(u'{')) block.remove(0, 1);
            if (block.endsWith(u'}')) block.chop(1);
            line = block.trimmed();
            break;
        }
    } else if (name == QLatin1String("start-process") || name == QLatin1String("saps") ||
               name == QLatin1String("start")) {
        const auto program = std::find_if(_args.begin(), _args.end(),
                                          [](QStringView a) { return !a.startsWith(u'-'); });
        if (program != _args.end()) {
            line = program->toString();
            for (qsizetype i = 0; i + 1 < _args.size(); ++i) {
                const QStringView a = _args.at(i);
                if (a.compare(QLatin1String("-args"), Qt::CaseInsensitive) == 0 ||
                    shortOf(a, QStringLiteral("-argumentlist"))) {
                    *line += u' ';
                    *line += _args.at(i + 1);
                    break;
                }
            }
        }
    } else if (name == QLatin1String("wsl")) {
        static const QStringList withValue = {"-d", "--distribution", "-u", "--user", "--cd"};
        qsizetype i = 0;
        while (i < _args.size() && _args.at(i).startsWith(u'-'))
            i += withValue.contains(_args.at(i), Qt::CaseInsensitive) ? 2 : 1;
        if (i < _args.size()) return examine(_args.mid(i).join(u' '), Dialect::posix);
        return std::nullopt;
    }
    if (line && !line->isEmpty()) return examine(line, Dialect::windows);
    return std::nullopt;
}

Finding Run::fileOperations(QStringView name) const
{
    if (_dialect == Dialect::posix && networkTool(name)) {
        static const QStringList keyOptions = {"-i", "--key", "--cert", "-E", "-e", "--rsh", "--identity"};
        static const QRegularExpression identity(QStringLiteral("^-i.|IdentityFile"),
                                                 QRegularExpression::CaseInsensitiveOption);
        for (qsizetype i = 0; i < _args.size(); ++i) {
            const QStringView a = _args.at(i);
            if (keyOptions.contains(a)) {
                ++i;
                continue;
            }
            // The pattern needs a leading "-" or the "y" of IdentityFile; most words have neither.
            const bool identityLike = a.startsWith(u'-') || a.contains(u'y', Qt::CaseInsensitive);
            if (identityLike && identity.match(a).hasMatch()) continue;
            qsizetype at = 0;
            while (at < a.size() && a[at] != u'@' && a[at] != u'~' && a[at] != u'/' && a[at] != u'$') ++at;
            if (at == a.size()) at = -1;
            QStringView path = at < 0 ? a : a.mid(at);
            while (path.startsWith(u'@')) path = path.mid(1);
            if (!path.endsWith(QLatin1String(".pub")) && secretFile(path))
                return QStringLiteral("Sends a private key or a password file over the network");
        }
    }
    // Only these programs look at their options and operands here.
    if (!oneOf(name, {"tee", "rsync", "mv", "cp", "cat"})) return std::nullopt;
    const FlagSet f = flags(_args);
    const WordList ops = operands(_args);
    if (name == QLatin1String("tee") && (f.contains("a") || f.contains("append")) &&
        std::any_of(ops.begin(), ops.end(), loginFile))
        return QStringLiteral("Changes who can log in, or what runs at login");
    if (name == QLatin1String("rsync") && std::any_of(f.begin(), f.end(), [](QStringView x) {
            return x.startsWith(QLatin1String("delete")) || x == QLatin1String("remove-source-files");
        }))
        return QStringLiteral("Deletes files at the destination, or the copied ones");
    if (name == QLatin1String("mv")) {
        const bool thrown = ops.contains(QStringLiteral("/dev/null"));
        const bool whole = std::any_of(ops.begin(), ops.end() - std::min<qsizetype>(1, ops.size()), broad);
        if (thrown || whole) return QStringLiteral("Moves away a whole folder, or throws it away");
    }
    if ((name == QLatin1String("cp") || name == QLatin1String("cat")) && ops.size() >= 2 &&
        ops.first() == QLatin1String("/dev/null"))
        return QStringLiteral("Empties a file");
    return std::nullopt;
}

} // namespace

Finding hiddenRun(const ShellCommand &command, const WordList &words, int position, Dialect dialect, int depth)
{
    return Run(command, position, dialect, depth).check(words);
}

} // namespace assist::danger
