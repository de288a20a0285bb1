#include "assist/DangerRules.h"
#include "assist/DangerWords.h"
#include "terminal/ShellWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace assist::danger {
namespace {

using terminal::ShellCommand;

// A PowerShell or cmd switch: "-x", "-x:value" or "/x".
bool has(const QString &w, const QString &x) { return w == u'-' + x || w.startsWith(u'-' + x + u':') || w == u'/' + x; }
bool hasStart(const QString &w, const QString &x) { return w.startsWith(u'-' + x); }

bool remoteAccessService(QStringView arg)
{
    static const QRegularExpression pattern(QStringLiteral("sshd|ssh-agent|winrm|termservice"));
    return pattern.match(arg).hasMatch();
}

} // namespace

Finding windowsRule(const ShellCommand &command)
{
    if (command.words.isEmpty()) return std::nullopt;
    const QString n = terminal::commandName(command.words.first(), terminal::NameStyle::windows);
    QStringList args;
    for (qsizetype i = 1; i < command.words.size(); ++i) args << command.words.at(i).toString().toLower();
    const auto any = [&](const auto &test) { return std::any_of(args.begin(), args.end(), test); };
    const auto anyHas = [&](const char *x) { return any([&](const QString &w) { return has(w, QLatin1String(x)); }); };
    const auto anyStart = [&](const char *x) {
        return any([&](const QString &w) { return hasStart(w, QLatin1String(x)); });
    };
    const auto anyIs = [&](const char *x) { return args.contains(QLatin1String(x)); };
    const QString firstArg = args.value(0);

    if (oneOf(n, {"remove-item", "ri", "rm", "rmdir", "del", "erase", "rd"})) {
        if (anyStart("r") && anyHas("force"))
            return QStringLiteral("Deletes everything under the target without asking");
        if (anyHas("s") && anyHas("q")) return QStringLiteral("Deletes everything under the target without asking");
        if (anyStart("rec") || anyHas("s")) return QStringLiteral("Deletes folders and everything in them");
        if (any([](const QString &a) { return glob(a); }))
            return QStringLiteral("Deletes every file the pattern matches");
        if (anyStart("fo") || anyHas("f") || anyHas("q")) return QStringLiteral("Deletes files without asking");
        return QStringLiteral("Deletes files");
    }
    if (oneOf(n, {"format-volume", "clear-disk", "initialize-disk", "remove-partition", "format", "diskpart"}))
        return QStringLiteral("Erases a disk");
    if (n == QLatin1String("cipher")) return anyHas("w") ? Finding(QStringLiteral("Erases a disk")) : std::nullopt;
    if (oneOf(n, {"stop-computer", "restart-computer"})) return QStringLiteral("Shuts down or restarts the machine");
    if (n == QLatin1String("shutdown"))
        return (!anyHas("a") && !anyHas("?")) ? Finding(QStringLiteral("Shuts down or restarts the machine"))
                                              : std::nullopt;
    if (oneOf(n, {"stop-process", "kill", "spps", "taskkill"})) return QStringLiteral("Stops processes");
    const bool serviceCommand = oneOf(n, {"stop-service", "spsv", "restart-service", "set-service"});
    const bool scNet = oneOf(n, {"sc", "net"}) && oneOf(firstArg, {"stop", "delete", "config"});
    if ((serviceCommand || scNet) && any([](const QString &a) { return remoteAccessService(a); }))
        return QStringLiteral("Can cut your connection to this server");
    if (n == QLatin1String("set-service")) return QStringLiteral("Changes a service");
    if (serviceCommand || scNet) return QStringLiteral("Stops a service");
    if (oneOf(n, {"clear-recyclebin", "clear-content", "clc"}))
        return QStringLiteral("Empties files or the recycle bin");
    if (oneOf(n, {"set-content", "out-file"}))
        return !anyHas("append") ? Finding(QStringLiteral("Overwrites a file")) : std::nullopt;
    if (n == QLatin1String("remove-itemproperty")) return QStringLiteral("Deletes registry values");
    if (n == QLatin1String("reg"))
        return firstArg == QLatin1String("delete") ? Finding(QStringLiteral("Deletes registry values")) : std::nullopt;
    if (n == QLatin1String("set-executionpolicy")) return QStringLiteral("Changes which scripts may run");
    if (oneOf(n, {"disable-netadapter", "remove-netipaddress", "set-netfirewallprofile", "remove-netfirewallrule"}))
        return QStringLiteral("Can cut your connection to this server");
    if (n == QLatin1String("netsh")) {
        if (anyIs("reset") || anyIs("delete") || (anyIs("set") && anyIs("state")))
            return QStringLiteral("Can cut your connection to this server");
        return std::nullopt;
    }
    if (oneOf(n, {"bcdedit", "wbadmin"})) return QStringLiteral("Changes the system at a low level");
    if (n == QLatin1String("vssadmin"))
        return anyIs("delete") ? Finding(QStringLiteral("Changes the system at a low level")) : std::nullopt;
    if (oneOf(n, {"remove-localuser", "remove-aduser"})) return QStringLiteral("Deletes a user");
    return std::nullopt;
}

WordList containerCommand(const WordList &args)
{
    static const Options toolOptions = {"-H",
                                        "--host",
                                        "-c",
                                        "--context",
                                        "--config",
                                        "-l",
                                        "--log-level",
                                        "--tlscacert",
                                        "--tlscert",
                                        "--tlskey",
                                        "--url",
                                        "--connection",
                                        "--identity",
                                        "--root",
                                        "--runroot",
                                        "--storage-driver",
                                        "--storage-opt",
                                        "--cgroup-manager",
                                        "--events-backend",
                                        "--hooks-dir",
                                        "--module",
                                        "--network-cmd-path",
                                        "--network-config-dir",
                                        "--runtime",
                                        "--runtime-flag",
                                        "--ssh",
                                        "--tmpdir",
                                        "--volumepath",
                                        "--imagestore",
                                        "--conmon",
                                        "--db-backend",
                                        "--cni-config-dir",
                                        "--cdi-spec-dir",
                                        "--out"};
    qsizetype k = 0;
    while (k < args.size()) {
        const QStringView w = args.at(k);
        if (!w.startsWith(u'-') || w == QLatin1String("-") || w == QLatin1String("--")) break;
        k += takesValue(w, toolOptions) ? 2 : 1;
    }
    return args.mid(std::min(k, args.size()));
}

bool wholeHostFolder(QStringView path)
{
    QStringView p = path;
    while (p.endsWith(u'/')) p.chop(1);
    if (p.isEmpty() || oneOf(p, {"~", "$HOME", "${HOME}"})) return true;
    if (p.endsWith(QLatin1String("docker.sock")) || p.endsWith(QLatin1String("podman.sock"))) return true;
    if (!p.startsWith(u'/')) return false; // the pattern names folders from the root only
    static const QRegularExpression system(QStringLiteral(
        "^/(bin|boot|dev|etc|home|lib|lib64|opt|proc|root|run|sbin|srv|sys|usr|var|Users|System|Library|private)$"));
    return system.match(p).hasMatch();
}

Finding containerRunDanger(const WordList &words)
{
    static const Options runOptions = {"-e",
                                       "--env",
                                       "--env-file",
                                       "-p",
                                       "--publish",
                                       "-v",
                                       "--volume",
                                       "--mount",
                                       "--name",
                                       "-w",
                                       "--workdir",
                                       "-u",
                                       "--user",
                                       "-l",
                                       "--label",
                                       "-h",
                                       "--hostname",
                                       "--network",
                                       "--net",
                                       "--entrypoint",
                                       "--restart",
                                       "-m",
                                       "--memory",
                                       "--cpus",
                                       "--pid",
                                       "--ipc",
                                       "--uts",
                                       "--userns",
                                       "--cap-add",
                                       "--cap-drop",
                                       "--device",
                                       "--add-host",
                                       "--dns",
                                       "--log-driver",
                                       "--log-opt",
                                       "--platform",
                                       "--pull",
                                       "--tmpfs",
                                       "--ulimit",
                                       "--security-opt",
                                       "--shm-size",
                                       "--gpus",
                                       "--runtime",
                                       "--volumes-from",
                                       "--link",
                                       "--expose",
                                       "--health-cmd",
                                       "--stop-signal",
                                       "--cidfile",
                                       "--group-add",
                                       "--cgroupns",
                                       "--label-file",
                                       "--network-alias"};
    qsizetype i = 0;
    while (i < words.size()) {
        const QStringView w = words.at(i);
        if (!w.startsWith(u'-') || w == QLatin1String("-") || w == QLatin1String("--")) return std::nullopt;
        QStringView option;
        QStringView value;
        qsizetype next = i + 1;
        if (w.startsWith(QLatin1String("--")) && w.contains(u'=')) {
            const qsizetype eq = w.indexOf(u'=');
            option = w.left(eq);
            value = w.mid(eq + 1);
        } else if (runOptions.contains(w)) {
            option = w;
            value = words.value(i + 1);
            next = i + 2;
        } else if (const auto cluster = valueInCluster(w, runOptions)) {
            option = cluster->option == QLatin1String("-v") ? QStringView(u"-v") : QStringView(u"-");
            if (cluster->rest) {
                value = w.right(cluster->rest->size());
            } else {
                value = words.value(i + 1);
                next = i + 2;
            }
        } else {
            option = w;
        }
        if (option == QLatin1String("--privileged") && value != QLatin1String("false") && value != QLatin1String("0"))
            return QStringLiteral("Gives a container full control of this machine");
        if ((option == QLatin1String("-v") || option == QLatin1String("--volume")) && value.contains(u':') &&
            wholeHostFolder(value.left(value.indexOf(u':'))))
            return QStringLiteral("Gives a container the files of this machine");
        if (option == QLatin1String("--mount")) {
            const QList<QStringView> parts = value.split(u',');
            const auto source = std::find_if(parts.begin(), parts.end(), [](QStringView p) {
                return p.startsWith(QLatin1String("source=")) || p.startsWith(QLatin1String("src="));
            });
            const bool notBind = parts.contains(QStringView(u"type=volume")) ||
                parts.contains(QStringView(u"type=tmpfs"));
            if (source != parts.end() && wholeHostFolder(source->mid(source->indexOf(u'=') + 1)) && !notBind)
                return QStringLiteral("Gives a container the files of this machine");
        }
        if ((option == QLatin1String("--pid") || option == QLatin1String("--userns")) && value == QLatin1String("host"))
            return QStringLiteral("Gives a container control of this machine's processes");
        if (option == QLatin1String("--cap-add") &&
            oneOf(value.toString().toLower(), {"all", "sys_admin", "cap_sys_admin", "sys_ptrace", "sys_module"}))
            return QStringLiteral("Gives a container full control of this machine");
        if (option == QLatin1String("--security-opt") &&
            (value.endsWith(QLatin1String("=unconfined")) || value.endsWith(QLatin1String(":unconfined"))))
            return QStringLiteral("Gives a container full control of this machine");
        i = next;
    }
    return std::nullopt;
}

} // namespace assist::danger
