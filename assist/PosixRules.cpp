#include "assist/DangerRules.h"
#include "assist/DangerWords.h"
#include "terminal/ShellWords.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace assist::danger {
namespace {

using terminal::ShellCommand;

bool findAction(QStringView word) { return oneOf(word, {"-exec", "-execdir", "-ok", "-okdir"}); }

bool anyIn(const FlagSet &flags, std::initializer_list<const char *> set) { return flags.any(set); }

// The rules' patterns are literals, each compiled once per thread rather than at every check.
bool regex(const char *pattern, QStringView text)
{
    static thread_local QHash<const char *, QRegularExpression> compiled;
    auto it = compiled.constFind(pattern);
    if (it == compiled.constEnd()) it = compiled.insert(pattern, QRegularExpression(QLatin1String(pattern)));
    return it->match(text).hasMatch();
}

// The flags and operands are read only for commands whose rows look at them: most commands of a
// line have no row at all.
struct Words {
    QStringView name;
    WordList args;

    const FlagSet &flags() const
    {
        if (!_flags) _flags = danger::flags(args);
        return *_flags;
    }
    const WordList &ops() const
    {
        if (!_ops) _ops = operands(args);
        return *_ops;
    }
    QStringView first() const { return ops().value(0); }

    bool arg(const char *a) const
    {
        const QLatin1String text(a);
        return std::any_of(args.begin(), args.end(), [&](QStringView w) { return w == text; });
    }
    bool argStarts(const char *prefix) const
    {
        return std::any_of(args.begin(), args.end(),
                           [&](QStringView a) { return a.startsWith(QLatin1String(prefix)); });
    }
    bool op(std::initializer_list<const char *> set) const
    {
        return std::any_of(ops().begin(), ops().end(), [&](QStringView o) { return oneOf(o, set); });
    }
    bool anyBroad() const { return std::any_of(ops().begin(), ops().end(), broad); }

private:
    mutable std::optional<FlagSet> _flags;
    mutable std::optional<WordList> _ops;
};

Finding git(const Words &w)
{
    qsizetype i = 0;
    while (i < w.args.size() && w.args.at(i).startsWith(u'-'))
        i += oneOf(w.args.at(i), {"-C", "-c", "--git-dir", "--work-tree", "--namespace", "--exec-path", "--config-env"})
            ? 2
            : 1;
    const QStringView sub = w.args.value(i);
    const WordList rest = i < w.args.size() ? w.args.mid(i + 1) : WordList();
    const FlagSet f = flags(rest);
    const auto restHas = [&](auto test) { return std::any_of(rest.begin(), rest.end(), test); };
    // "-d" is push's short form of "--delete"; both delete the remote branch.
    if (sub == QLatin1String("push") &&
        (anyIn(f, {"f", "force", "force-with-lease", "mirror", "delete", "d"}) ||
         restHas([](QStringView r) { return r.startsWith(u'+') || r.startsWith(u':'); })))
        return QStringLiteral("Rewrites history on the remote");
    if (sub == QLatin1String("reset") && f.contains("hard")) return QStringLiteral("Throws away uncommitted changes");
    if (sub == QLatin1String("clean") && anyIn(f, {"f", "force"})) return QStringLiteral("Deletes untracked files");
    if ((sub == QLatin1String("checkout") || sub == QLatin1String("restore")) && rest.contains(u"."))
        return QStringLiteral("Throws away uncommitted changes");
    if (sub == QLatin1String("branch") && f.contains("D"))
        return QStringLiteral("Deletes a branch that may not be merged");
    if (sub == QLatin1String("stash") && !rest.isEmpty() && oneOf(rest.first(), {"drop", "clear"}))
        return QStringLiteral("Deletes stashed changes");
    return std::nullopt;
}

Finding container(const Words &w)
{
    const WordList rest = containerCommand(w.args);
    const WordList ops = operands(rest);
    const QStringView first = ops.value(0);
    const QString pair = ops.mid(0, 2).join(u' ');
    if (oneOf(first, {"run", "create"}) || oneOf(pair, {"container run", "container create"})) {
        const auto at = std::find_if(rest.begin(), rest.end(), [](QStringView r) {
            return oneOf(r, {"run", "create"});
        });
        const WordList options = at == rest.end() ? WordList() : rest.mid(at + 1 - rest.begin());
        if (Finding f = containerRunDanger(options)) return f;
    }
    if (pair == QLatin1String("system prune") || pair.endsWith(QLatin1String(" prune")) ||
        oneOf(first, {"rm", "rmi"}) || oneOf(pair, {"volume rm", "image rm", "container rm", "network rm"}))
        return QStringLiteral("Deletes containers, images or volumes");
    if (pair.startsWith(QLatin1String("compose down")) && anyIn(w.flags(), {"v", "volumes"}))
        return QStringLiteral("Deletes containers, images or volumes");
    if (oneOf(first, {"kill", "stop"}) || pair == QLatin1String("compose down"))
        return QStringLiteral("Stops containers");
    return std::nullopt;
}

Finding systemctl(const Words &w)
{
    static const Options withValue = {"-H",
                                      "--host",
                                      "-M",
                                      "--machine",
                                      "-t",
                                      "--type",
                                      "-p",
                                      "--property",
                                      "-s",
                                      "--signal",
                                      "--state",
                                      "-n",
                                      "--lines",
                                      "-o",
                                      "--output",
                                      "--root",
                                      "--image",
                                      "--kill-whom",
                                      "--kill-value",
                                      "--job-mode",
                                      "--what",
                                      "--when",
                                      "--message",
                                      "--timestamp",
                                      "--boot-loader-entry",
                                      "--boot-loader-menu",
                                      "--reboot-argument",
                                      "--drop-in",
                                      "--wait-for"};
    const WordList ops = operandsSkipping(w.args, withValue);
    const QStringView verb = ops.value(0);
    const WordList units = ops.mid(1);
    if (oneOf(verb, {"reboot", "poweroff", "halt", "kexec", "suspend", "hibernate", "rescue", "emergency"}))
        return QStringLiteral("Shuts down or restarts the machine");
    const bool stops = oneOf(verb, {"stop", "disable", "mask", "kill", "restart", "isolate"});
    static const QRegularExpression sshUnit(QStringLiteral(
        "^(ssh|sshd|openssh-server|networking|NetworkManager|systemd-networkd|network)(\\.service|\\.socket)?$"));
    if (stops && std::any_of(units.begin(), units.end(), [](QStringView u) { return sshUnit.match(u).hasMatch(); }))
        return QStringLiteral("Can cut your SSH connection to this server");
    if (verb == QLatin1String("restart")) return QStringLiteral("Restarts a service");
    if (stops) return QStringLiteral("Stops a service");
    return std::nullopt;
}

Finding kubectl(const Words &w)
{
    static const Options withValue = {"-n",
                                      "--namespace",
                                      "--context",
                                      "--cluster",
                                      "--kubeconfig",
                                      "-s",
                                      "--server",
                                      "--user",
                                      "--as",
                                      "--as-group",
                                      "--as-uid",
                                      "--token",
                                      "--username",
                                      "--password",
                                      "--profile",
                                      "--profile-output",
                                      "--vmodule",
                                      "--log-flush-frequency",
                                      "-l",
                                      "--selector",
                                      "-f",
                                      "--filename",
                                      "-o",
                                      "--output",
                                      "--request-timeout",
                                      "--certificate-authority",
                                      "--client-certificate",
                                      "--client-key",
                                      "--tls-server-name",
                                      "--cache-dir",
                                      "-v",
                                      "--v",
                                      "--grace-period",
                                      "--timeout"};
    const WordList ops = operandsSkipping(w.args, withValue);
    const QStringView sub = ops.value(0);
    if (oneOf(sub, {"delete", "drain"})) return QStringLiteral("Deletes Kubernetes resources");
    return std::nullopt;
}

// The rows of one command, tried in order; none when no row of it holds.
Finding rowsOf(const Words &w)
{
    const QStringView n = w.name;
    // Every name a row below asks for, found at once by hash: most commands have no row.
    static const NameSet named = {
        "apt",       "apt-get",  "bless",      "brew",      "cfdisk",     "chattr",       "chgrp",    "chmod",
        "chown",     "crontab",  "cryptsetup", "csrutil",   "dd",         "deluser",      "diskutil", "dnf",
        "docker",    "dropdb",   "dropuser",   "fdisk",     "find",       "firewall-cmd", "fsck",     "gdisk",
        "git",       "groupdel", "halt",       "history",   "ifconfig",   "ifdown",       "init",     "ip",
        "ip6tables", "iptables", "kill",       "killall",   "kubectl",    "launchctl",    "lvremove", "mariadb",
        "mke2fs",    "mkswap",   "mv",         "mysql",     "mysqladmin", "newfs",        "nft",      "nvram",
        "oc",        "pacman",   "parted",     "passwd",    "pfctl",      "pkill",        "podman",   "poweroff",
        "psql",      "pvremove", "reboot",     "rm",        "rmdir",      "service",      "setfacl",  "sfdisk",
        "sgdisk",    "shred",    "shutdown",   "skill",     "spctl",      "sqlite3",      "srm",      "swapoff",
        "systemctl", "tee",      "telinit",    "terraform", "tofu",       "truncate",     "ufw",      "umount",
        "unlink",    "userdel",  "vgremove",   "wipefs",    "yum",        "zfs",          "zpool",    "zypper"};
    if (!named.contains(n) && !n.startsWith(QLatin1String("mkfs")) && !n.startsWith(QLatin1String("newfs_")))
        return std::nullopt;
    if (n == QLatin1String("rm")) {
        const bool recursive = anyIn(w.flags(), {"r", "R", "recursive"});
        const bool forced = anyIn(w.flags(), {"f", "force"});
        if (w.anyBroad() || w.flags().contains("no-preserve-root"))
            return QStringLiteral("Deletes a whole system or home folder");
        if (recursive && forced) return QStringLiteral("Deletes everything under the target without asking");
        if (recursive) return QStringLiteral("Deletes folders and everything in them");
        if (std::any_of(w.ops().begin(), w.ops().end(), glob))
            return QStringLiteral("Deletes every file the pattern matches");
        if (forced) return QStringLiteral("Deletes files without asking");
        return QStringLiteral("Deletes files");
    }
    if (oneOf(n, {"shred", "srm", "unlink"})) return QStringLiteral("Deletes files");
    if (n == QLatin1String("rmdir"))
        return w.anyBroad() ? Finding(QStringLiteral("Deletes a system folder")) : std::nullopt;
    if (n == QLatin1String("find")) {
        if (w.arg("-delete") || findRuns(w.args)) return QStringLiteral("Deletes every file it finds");
        return findExecDanger(w.args);
    }
    if (n == QLatin1String("dd")) {
        if (w.argStarts("of=/dev/")) return QStringLiteral("Writes straight to a disk");
        if (w.argStarts("of=")) return QStringLiteral("Overwrites a file block by block");
        return std::nullopt;
    }
    if (oneOf(n, {"wipefs", "mke2fs", "newfs", "sgdisk", "sfdisk", "parted", "fdisk", "gdisk", "cfdisk"})) {
        if (!w.args.isEmpty() && !anyIn(w.flags(), {"l", "list", "h", "help"}))
            return QStringLiteral("Changes or erases a disk");
        return std::nullopt;
    }
    if (n == QLatin1String("diskutil")) {
        if (oneOf(w.first(),
                  {"eraseDisk", "eraseVolume", "zeroDisk", "randomDisk", "secureErase", "partitionDisk", "reformat"}))
            return QStringLiteral("Erases a disk");
        return std::nullopt;
    }
    if (oneOf(n, {"chmod", "chown", "chgrp", "chattr", "setfacl"})) {
        const bool recursive = anyIn(w.flags(), {"R", "recursive"});
        if (recursive && std::any_of(w.ops().begin() + std::min<qsizetype>(1, w.ops().size()), w.ops().end(), broad))
            return QStringLiteral("Changes owner or permissions of a whole system folder");
        // The pattern needs a "7" or a "+"; most modes have neither.
        const QStringView mode = w.first();
        if (n == QLatin1String("chmod") && (mode.contains(u'7') || mode.contains(u'+')) &&
            regex("^0?777$|a\\+rwx|o\\+w", mode))
            return QStringLiteral("Lets every user change the files");
        if (recursive) return QStringLiteral("Changes permissions of everything under the target");
        return std::nullopt;
    }
    if (oneOf(n, {"kill", "pkill", "killall", "skill"})) {
        const bool kill = n == QLatin1String("kill");
        if (kill && w.op({"1", "-1"})) return QStringLiteral("Stops every process, or the system itself");
        if (w.arg("-1")) return QStringLiteral("Stops every process");
        if (kill && w.flags().contains("l")) return std::nullopt;
        if (!w.flags().contains("L")) return QStringLiteral("Stops processes");
        return std::nullopt;
    }
    if (oneOf(n, {"shutdown", "reboot", "halt", "poweroff"})) {
        if (!anyIn(w.flags(), {"c", "help"})) return QStringLiteral("Shuts down or restarts the machine");
        return std::nullopt;
    }
    if (oneOf(n, {"init", "telinit"}))
        return oneOf(w.first(), {"0", "6"}) ? Finding(QStringLiteral("Shuts down or restarts the machine"))
                                            : std::nullopt;
    if (n == QLatin1String("systemctl")) return systemctl(w);
    if (n == QLatin1String("service")) {
        if (w.ops().size() < 2) return std::nullopt;
        const QStringView action = w.ops().at(1);
        if (oneOf(action, {"stop", "restart"}) && regex("^(ssh|sshd|networking|network)$", w.ops().at(0)))
            return QStringLiteral("Can cut your SSH connection to this server");
        if (action == QLatin1String("stop")) return QStringLiteral("Stops a service");
        if (action == QLatin1String("restart")) return QStringLiteral("Restarts a service");
        return std::nullopt;
    }
    if (n == QLatin1String("ip")) {
        const QString cut = QStringLiteral("Can cut your SSH connection to this server");
        if (w.op({"route", "r", "ro"}) && w.op({"del", "delete", "flush", "replace", "change"})) return cut;
        if (regex("^l(i(nk?)?)?$", w.first()) && w.arg("down")) return cut;
        if (regex("^a(d(d(r(e(ss?)?)?)?)?)?$", w.first()) && (w.arg("flush") || w.arg("del"))) return cut;
        return std::nullopt;
    }
    if (n == QLatin1String("ifdown")) return QStringLiteral("Can cut your SSH connection to this server");
    if (n == QLatin1String("ifconfig"))
        return w.arg("down") ? Finding(QStringLiteral("Can cut your SSH connection to this server")) : std::nullopt;
    const QString firewall = QStringLiteral("Changes the firewall: can cut your connection");
    if (oneOf(n, {"iptables", "ip6tables"})) {
        for (qsizetype i = 0; i + 1 < w.args.size(); ++i)
            if (oneOf(w.args.at(i), {"-j", "--jump"}) &&
                oneOf(w.args.at(i + 1).toString().toLower(), {"drop", "reject"}))
                return firewall;
        if (anyIn(w.flags(), {"F", "flush", "X", "delete-chain", "P", "policy", "D", "delete"})) return firewall;
        return std::nullopt;
    }
    if (n == QLatin1String("nft")) return (w.arg("flush") || w.arg("delete")) ? Finding(firewall) : std::nullopt;
    if (n == QLatin1String("ufw")) {
        if (oneOf(w.first(), {"disable", "reset", "deny", "reject", "delete", "enable"})) return firewall;
        if (w.first() == QLatin1String("default") && w.op({"deny", "reject"})) return firewall;
        return std::nullopt;
    }
    if (n == QLatin1String("firewall-cmd")) {
        if (w.argStarts("--remove") || w.argStarts("--panic") || w.arg("--reload")) return firewall;
        return std::nullopt;
    }
    if (n == QLatin1String("pfctl")) return anyIn(w.flags(), {"F", "d"}) ? Finding(firewall) : std::nullopt;
    if (n == QLatin1String("git")) return git(w);
    if (oneOf(n, {"docker", "podman"})) return container(w);
    if (oneOf(n, {"kubectl", "oc"})) return kubectl(w);
    if (oneOf(n, {"terraform", "tofu"})) {
        // terraform reads "-destroy" as one option, like "--destroy".
        const bool destroy = w.flags().contains("destroy") || w.arg("-destroy");
        if (w.first() == QLatin1String("destroy") || (w.first() == QLatin1String("apply") && destroy))
            return QStringLiteral("Destroys infrastructure");
        return std::nullopt;
    }
    if (oneOf(n, {"dropdb", "dropuser"})) return QStringLiteral("Deletes a database");
    if (n == QLatin1String("mysqladmin"))
        return w.arg("drop") ? Finding(QStringLiteral("Deletes a database")) : std::nullopt;
    if (n == QLatin1String("crontab"))
        return w.flags().contains("r") ? Finding(QStringLiteral("Deletes every scheduled job of the user"))
                                       : std::nullopt;
    if (oneOf(n, {"userdel", "deluser", "groupdel"})) return QStringLiteral("Deletes a user or group");
    if (n == QLatin1String("passwd"))
        return anyIn(w.flags(), {"d", "delete"}) ? Finding(QStringLiteral("Removes the password of a user"))
                                                 : std::nullopt;
    if (n == QLatin1String("truncate")) return QStringLiteral("Empties files");
    if (n == QLatin1String("mv")) {
        if (w.ops().size() >= 2 && (w.ops().last() == QLatin1String("/dev/null") || broad(w.ops().first())))
            return QStringLiteral("Moves away files the system needs");
        return std::nullopt;
    }
    if (oneOf(n, {"swapoff", "umount"}))
        return anyIn(w.flags(), {"a", "all"}) ? Finding(QStringLiteral("Unmounts or disables every device"))
                                              : std::nullopt;
    if (oneOf(n, {"apt", "apt-get", "dnf", "yum", "zypper"}))
        return oneOf(w.first(), {"remove", "purge", "autoremove", "erase"})
            ? Finding(QStringLiteral("Removes packages"))
            : std::nullopt;
    if (n == QLatin1String("pacman"))
        return w.argStarts("-R") ? Finding(QStringLiteral("Removes packages")) : std::nullopt;
    if (n == QLatin1String("brew"))
        return oneOf(w.first(), {"uninstall", "remove", "rm"}) ? Finding(QStringLiteral("Removes packages"))
                                                               : std::nullopt;
    if (n == QLatin1String("tee")) {
        if (anyIn(w.flags(), {"a", "append"}) || w.ops().isEmpty()) return std::nullopt;
        if (std::any_of(w.ops().begin(), w.ops().end(),
                        [](QStringView o) { return o.startsWith(QLatin1String("/dev/")); }))
            return QStringLiteral("Writes straight to a device");
        return QStringLiteral("Overwrites a file");
    }
    if (n == QLatin1String("history"))
        return w.flags().contains("c") ? Finding(QStringLiteral("Clears the shell history")) : std::nullopt;
    if (n == QLatin1String("launchctl"))
        return oneOf(w.first(), {"unload", "bootout", "remove", "disable", "kill"})
            ? Finding(QStringLiteral("Stops a service"))
            : std::nullopt;
    if (oneOf(
            n,
            {"csrutil", "spctl", "nvram", "bless", "fsck", "mkswap", "cryptsetup", "lvremove", "vgremove", "pvremove"}))
        return QStringLiteral("Changes the system at a low level");
    if (oneOf(n, {"zpool", "zfs"}))
        return oneOf(w.first(), {"destroy", "rollback"}) ? Finding(QStringLiteral("Changes the system at a low level"))
                                                         : std::nullopt;
    if (n.startsWith(QLatin1String("mkfs")) || n.startsWith(QLatin1String("newfs_")))
        return QStringLiteral("Formats a disk");
    if (oneOf(n, {"psql", "mysql", "mariadb", "sqlite3"}))
        return matches(sql(), w.args.join(u' ')) ? Finding(QStringLiteral("Deletes database tables or rows"))
                                                 : std::nullopt;
    return std::nullopt;
}

} // namespace

bool findRuns(const WordList &args)
{
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (!findAction(args.at(i))) continue;
        const WordList inner = unwrap(args.mid(i + 1), Dialect::posix);
        if (!inner.isEmpty() && oneOf(terminal::commandNameIn(inner.first()), {"rm", "shred", "unlink"})) return true;
    }
    return false;
}

Finding findExecDanger(const WordList &args)
{
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (!findAction(args.at(i))) continue;
        QStringList taken;
        for (qsizetype k = i + 1; k < args.size() && !oneOf(args.at(k), {";", "\\;", "+"}); ++k) {
            QString word = args.at(k).toString();
            if (word.contains(u' ')) word = u'\'' + QString(word).remove(u'\'') + u'\'';
            taken << word;
        }
        if (Finding f = askDangerAt(taken.join(u' '), Dialect::posix, 2)) return f;
    }
    return std::nullopt;
}

Finding posixRule(const WordList &words)
{
    if (words.isEmpty()) return std::nullopt;
    Words w;
    w.name = terminal::commandNameIn(words.first());
    w.args = words.mid(1);
    return rowsOf(w);
}

} // namespace assist::danger
