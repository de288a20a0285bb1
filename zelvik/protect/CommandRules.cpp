// The guard's rules for single commands, by command name, and for SQL, MongoDB and Redis
// statements.
#include "zelvik/protect/GuardRules.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zelvik::protect::rules {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

bool oneOf(std::string_view word, std::initializer_list<std::string_view> set)
{
    return std::find(set.begin(), set.end(), word) != set.end();
}

bool anyOperand(const Args &args, bool (*test)(std::string_view))
{
    for (const std::string &o : args.operands())
        if (test(o)) return true;
    return false;
}

// Modes that let group or others write ("777", "a+w", "o=rwx").
bool opensWrite(std::string_view mode)
{
    if (!mode.empty() && std::all_of(mode.begin(), mode.end(), [](char c) { return c >= '0' && c <= '7'; }))
        return ((mode.back() - '0') & 2) != 0;
    for (size_t comma = 0; comma != std::string_view::npos;) {
        const size_t next = mode.find(',', comma);
        std::string_view clause = mode.substr(comma, next == std::string_view::npos ? next : next - comma);
        comma = next == std::string_view::npos ? next : next + 1;
        const size_t op = clause.find_first_of("+=");
        if (op == std::string_view::npos) continue;
        std::string_view who = clause.substr(0, op);
        if (clause.find('w', op) == std::string_view::npos) continue;
        if (who.empty() || who.find('a') != std::string_view::npos || who.find('o') != std::string_view::npos)
            return true;
    }
    return false;
}

bool isEssentialPackage(std::string_view name)
{
    static const std::initializer_list<std::string_view> kEssential = {"systemd",
                                                                       "systemd-sysv",
                                                                       "openssh-server",
                                                                       "ssh",
                                                                       "sshd",
                                                                       "libc6",
                                                                       "glibc",
                                                                       "libc-bin",
                                                                       "bash",
                                                                       "sudo",
                                                                       "coreutils",
                                                                       "apt",
                                                                       "dpkg",
                                                                       "rpm",
                                                                       "dnf",
                                                                       "yum",
                                                                       "python3",
                                                                       "perl-base",
                                                                       "login",
                                                                       "passwd",
                                                                       "util-linux",
                                                                       "init",
                                                                       "base-files",
                                                                       "iproute2",
                                                                       "ifupdown",
                                                                       "netplan.io",
                                                                       "network-manager",
                                                                       "NetworkManager",
                                                                       "openssl",
                                                                       "libssl3",
                                                                       "libpam0g",
                                                                       "pam",
                                                                       "grub-pc",
                                                                       "grub2",
                                                                       "grub-efi-amd64",
                                                                       "kernel",
                                                                       "kernel-core",
                                                                       "linux-image-generic",
                                                                       "linux-generic",
                                                                       "shadow-utils",
                                                                       "procps",
                                                                       "e2fsprogs"};
    if (oneOf(name, kEssential)) return true;
    return startsWith(name, "linux-image") || startsWith(name, "libc6") || startsWith(name, "systemd*") ||
        startsWith(name, "openssh-server") || startsWith(name, "grub");
}

void rm(const Args &a, Findings &f)
{
    const bool recursive = a.shortFlag('r') || a.shortFlag('R') || a.longFlag("recursive");
    const bool force = a.shortFlag('f') || a.longFlag("force");
    const std::vector<std::string> ops = a.operands();
    for (const std::string &o : ops) {
        const std::string p = normalPath(o);
        if (isSshPath(o) &&
            (recursive || p.find("authorized_keys") != std::string::npos || p.find("/id_") != std::string::npos))
            f.add("guard.ssh-keys-remove");
        if (startsWith(p, "/boot/") || (p == "/boot" && recursive)) f.add("guard.boot-files-remove");
        if (p.size() > 8 && p.compare(p.size() - 8, 8, "_history") == 0) f.add("guard.history-clear");
    }
    if (!recursive) return;
    if (a.longFlag("no-preserve-root") || anyOperand(a, [](std::string_view o) { return isCriticalPath(o); }))
        f.add("guard.rm-critical-path");
    else if (force) f.add("guard.rm-recursive-force");
}

void chmodChown(std::string_view name, const Args &a, Findings &f)
{
    const bool recursive = a.shortFlag('R') || a.longFlag("recursive");
    std::vector<std::string> ops = a.operands();
    if (ops.empty()) return;
    const std::string mode = name == "chmod" ? ops.front() : std::string();
    if (name == "chmod" || name == "chown" || name == "chgrp") ops.erase(ops.begin());
    const bool critical = std::any_of(ops.begin(), ops.end(), [](const std::string &o) { return isCriticalPath(o); });
    const bool ssh = std::any_of(ops.begin(), ops.end(), [](const std::string &o) { return isSshPath(o); });
    if (name != "chmod") {
        if (recursive && critical) f.add("guard.chown-recursive-critical");
        else if (ssh) f.add("guard.ssh-owner-change");
        return;
    }
    const bool wide = opensWrite(mode);
    if (recursive && critical) f.add("guard.chmod-recursive-critical");
    else if (critical && wide) f.add("guard.chmod-critical-path");
    else if (ssh && wide) f.add("guard.ssh-permissions");
    else if (recursive && wide) f.add("guard.chmod-recursive");
}

// Writers whose last operand is a destination: a disk or a system file.
void copyTo(const Args &a, Findings &f, bool truncates)
{
    const std::vector<std::string> ops = a.operands();
    if (ops.size() < 2) return;
    const std::string &to = ops.back();
    if (isBlockDevice(to)) {
        f.add("guard.copy-to-device");
        return;
    }
    const std::string_view code = writeCode(to, truncates);
    if (!code.empty()) f.add(code);
}

void tee(const Args &a, Findings &f)
{
    const bool append = a.shortFlag('a') || a.longFlag("append");
    for (const std::string &o : a.operands()) {
        const std::string_view code = writeCode(o, !append);
        if (!code.empty()) f.add(code);
    }
}

void dd(const Args &a, Findings &f)
{
    for (const std::string &w : a.words()) {
        if (!startsWith(w, "of=")) continue;
        const std::string target = w.substr(3);
        if (isBlockDevice(target)) f.add("guard.dd-to-device");
        else if (const std::string_view code = writeCode(target, true); !code.empty()) f.add(code);
    }
}

bool isSshService(std::string_view unit)
{
    return oneOf(unit,
                 {"ssh", "sshd", "ssh.service", "sshd.service", "ssh.socket", "sshd.socket", "openssh",
                  "openssh-server", "com.openssh.sshd"});
}

bool isNetworkService(std::string_view unit)
{
    return oneOf(unit,
                 {"network", "networking", "NetworkManager", "systemd-networkd", "network.service",
                  "networking.service", "NetworkManager.service", "systemd-networkd.service", "wicked"});
}

bool isFirewallService(std::string_view unit)
{
    return oneOf(unit,
                 {"firewalld", "ufw", "apparmor", "nftables", "iptables", "netfilter-persistent", "firewalld.service",
                  "ufw.service", "apparmor.service", "auditd", "fail2ban"});
}

bool isCoreService(std::string_view unit)
{
    std::string_view u = unit;
    if (u.size() > 8 && u.substr(u.size() - 8) == ".service") u.remove_suffix(8);
    return oneOf(u,
                 {"dbus",
                  "systemd-journald",
                  "systemd-logind",
                  "systemd-udevd",
                  "systemd-resolved",
                  "polkit",
                  "docker",
                  "containerd",
                  "kubelet",
                  "postgresql",
                  "mysql",
                  "mysqld",
                  "mariadb",
                  "redis",
                  "redis-server",
                  "mongod",
                  "nginx",
                  "apache2",
                  "httpd",
                  "haproxy",
                  "etcd",
                  "cron",
                  "crond",
                  "rsyslog",
                  "chronyd",
                  "chrony",
                  "ntp",
                  "systemd-timesyncd",
                  "libvirtd"});
}

void service(std::string_view verb, const std::vector<std::string> &units, const GuardContext &c, Findings &f)
{
    const bool stops = oneOf(verb, {"stop", "disable", "mask", "kill", "isolate", "force-stop"});
    const bool restarts = oneOf(verb, {"restart", "reload", "try-restart", "reload-or-restart", "force-reload"});
    for (const std::string &u : units) {
        if (isSshService(u)) {
            if (stops && c.remote) f.add("guard.ssh-service-stop");
            else if (restarts && c.remote) f.add("guard.sshd-restart");
        } else if (isNetworkService(u)) {
            if (stops && c.remote) f.add("guard.network-down");
            else if (restarts) f.add("guard.network-apply");
        } else if (isFirewallService(u) && stops) {
            f.add("guard.firewall-off");
        } else if (isCoreService(u) && stops) {
            f.add("guard.service-stop-critical");
        }
    }
}

void systemctl(const Args &a, const GuardContext &c, Findings &f)
{
    std::vector<std::string> ops = a.operands();
    if (ops.empty()) return;
    const std::string verb = ops.front();
    ops.erase(ops.begin());
    if (oneOf(verb, {"poweroff", "reboot", "halt", "kexec", "soft-reboot"})) f.add("guard.power-off");
    else if (oneOf(verb, {"suspend", "hibernate", "hybrid-sleep", "rescue", "emergency"}))
        f.add("guard.power-off-other");
    else if (verb == "isolate" && !ops.empty() &&
             oneOf(ops.front(),
                   {"rescue.target", "emergency.target", "poweroff.target", "reboot.target", "halt.target"}))
        f.add("guard.power-off-other");
    else service(verb, ops, c, f);
}

void iptables(const Args &a, Findings &f)
{
    if (a.has({"-F", "--flush"})) f.add("guard.firewall-flush");
    const std::string policy = a.value("-P").empty() ? a.value("--policy") : a.value("-P");
    if (!policy.empty()) {
        const Args p = a.has({"-P"}) ? a.after("-P") : a.after("--policy");
        if (p.size() >= 2 && oneOf(p[1], {"DROP", "REJECT"}) && oneOf(p[0], {"INPUT", "OUTPUT", "FORWARD"}))
            f.add("guard.firewall-default-drop");
    }
    const std::string jump = a.value("-j").empty() ? a.value("--jump") : a.value("-j");
    if (!oneOf(jump, {"DROP", "REJECT"})) return;
    if (!(a.has({"-A", "-I", "--append", "--insert"}))) return;
    const std::string port = a.value("--dport").empty() ? a.value("--destination-port") : a.value("--dport");
    if (port == "22" || port == "ssh") f.add("guard.firewall-block-ssh", 22);
    else if (port.empty() && a.value("-s").empty() && a.value("--source").empty() && a.value("-p").empty() &&
             a.value("-i").empty() && (a.has({"INPUT"})))
        f.add("guard.firewall-drop-all");
}

void ufw(const Args &a, Findings &f)
{
    const std::vector<std::string> ops = a.operands();
    if (ops.empty()) return;
    const std::string &verb = ops.front();
    if (verb == "enable") f.add("guard.firewall-enable");
    else if (verb == "reset") f.add("guard.firewall-reset");
    else if (verb == "disable") f.add("guard.firewall-off");
    else if (verb == "default" && ops.size() >= 2 && oneOf(ops[1], {"deny", "reject"}) &&
             (ops.size() < 3 || ops[2] == "incoming"))
        f.add("guard.firewall-default-drop");
    else if (oneOf(verb, {"deny", "reject", "limit"}) || (verb == "insert" && ops.size() > 2)) {
        for (const std::string &o : ops)
            if (oneOf(o, {"22", "22/tcp", "ssh", "OpenSSH", "ssh/tcp"}) && verb != "limit")
                f.add("guard.firewall-block-ssh", 22);
    }
}

void nft(const Args &a, Findings &f)
{
    std::string joined;
    for (const std::string &w : a.words()) joined += " " + w;
    const std::string text = lower(joined);
    if (text.find("flush ruleset") != std::string::npos) f.add("guard.firewall-flush");
    if (text.find("dport 22") != std::string::npos &&
        (text.find(" drop") != std::string::npos || text.find(" reject") != std::string::npos))
        f.add("guard.firewall-block-port-22", 22);
    if (a.shortFlag('f') || a.longFlag("file")) f.add("guard.firewall-apply");
}

void git(const Args &a, Findings &f)
{
    // Global options before the subcommand: -C DIR, -c NAME=VALUE, --git-dir=…
    const std::vector<std::string> &w = a.words();
    size_t i = 0;
    while (i < w.size() && !w[i].empty() && w[i][0] == '-') i += (w[i] == "-C" || w[i] == "-c") ? 2 : 1;
    if (i >= w.size()) return;
    const std::string sub = w[i];
    const Args rest(std::vector<std::string>(w.begin() + long(i) + 1, w.end()));
    if (sub == "push") {
        if (rest.longFlag("force-with-lease") || rest.longFlag("force-if-includes"))
            f.add("guard.git-force-with-lease");
        else if (rest.longFlag("force") || rest.longFlag("mirror") || rest.shortFlag('f'))
            f.add("guard.git-force-push");
        else {
            for (const std::string &o : rest.operands())
                if (o.size() > 1 && o[0] == '+') f.add("guard.git-force-push");
        }
        if (rest.longFlag("delete") || rest.shortFlag('d') || rest.longFlag("prune")) f.add("guard.git-push-delete");
        for (const std::string &o : rest.operands())
            if (o.size() > 1 && o[0] == ':') f.add("guard.git-push-delete");
    } else if ((sub == "reset" && rest.longFlag("hard")) ||
               (sub == "clean" && (rest.shortFlag('f') || rest.longFlag("force"))) ||
               (sub == "checkout" && (rest.has({"."}) || rest.shortFlag('f') || rest.longFlag("force"))) ||
               (sub == "restore" && !rest.longFlag("staged") && !rest.operands().empty()) ||
               (sub == "stash" && oneOf(rest.first(), {"clear", "drop"}))) {
        f.add("guard.git-discard-work");
    } else if (oneOf(sub, {"filter-branch", "filter-repo", "update-ref"}) ||
               (sub == "reflog" && rest.first() == "expire") ||
               (sub == "gc" && rest.has({"--prune=now", "--prune=all"}))) {
        f.add("guard.git-history-rewrite");
    }
}

void docker(const Args &a, Findings &f)
{
    const std::vector<std::string> ops = a.operands();
    if (ops.empty()) return;
    const std::string &sub = ops.front();
    const std::string second = ops.size() > 1 ? ops[1] : std::string();
    bool allContainers = false;
    for (const std::string &w : a.words())
        if (w.find("$(docker ps") != std::string::npos || w.find("$(podman ps") != std::string::npos ||
            w.find("`docker ps") != std::string::npos)
            allContainers = true;
    if ((sub == "volume" && oneOf(second, {"rm", "prune", "remove"})) ||
        (sub == "system" && second == "prune" && a.longFlag("volumes")) ||
        ((sub == "compose" && second == "down") && (a.shortFlag('v') || a.longFlag("volumes"))))
        f.add("guard.docker-volume-delete");
    else if (oneOf(sub, {"system", "image", "container", "builder", "network", "buildx"}) && second == "prune")
        f.add("guard.docker-prune");
    else if (oneOf(sub, {"rm", "rmi"}) && (a.shortFlag('f') || a.longFlag("force")) && !allContainers)
        f.add("guard.docker-force-remove");
    if (allContainers && oneOf(sub, {"rm", "stop", "kill", "rmi", "restart", "pause"}))
        f.add("guard.docker-all-containers");
}

void kubectl(const Args &a, Findings &f)
{
    const std::string sub = a.first({"-n", "--namespace", "--context", "--cluster", "--kubeconfig", "-s", "--server",
                                     "--user", "--token", "-l", "--selector"});
    if (sub == "delete") f.add("guard.kubectl-delete");
    else if (oneOf(sub, {"drain", "cordon", "taint"}) || (sub == "scale" && a.has({"--replicas=0"})) ||
             (sub == "rollout" && a.has({"restart", "undo"})) || (sub == "replace" && a.longFlag("force")))
        f.add("guard.kubectl-disrupt");
}

void cloud(std::string_view name, const Args &a, Findings &f)
{
    const std::vector<std::string> ops = a.operands();
    auto has = [&ops](std::string_view w) { return std::find(ops.begin(), ops.end(), w) != ops.end(); };
    bool deletes = false;
    for (const std::string &o : ops)
        if (oneOf(o, {"delete", "rb", "destroy", "purge"}) || startsWith(o, "delete-") || startsWith(o, "terminate-") ||
            startsWith(o, "remove-") || startsWith(o, "deregister-"))
            deletes = true;
    if (name == "aws" && ops.size() >= 2 && ops[0] == "s3" && ops[1] == "rm" && a.longFlag("recursive")) deletes = true;
    if (!deletes) return;
    bool critical = false;
    if (name == "aws") {
        critical = has("terminate-instances") || has("delete-db-instance") || has("delete-db-cluster") ||
            has("delete-table") || has("delete-stack") || has("delete-cluster") || has("delete-bucket") ||
            (has("s3") && (has("rb") || has("rm"))) || has("delete-file-system") || has("delete-volume");
    } else if (name == "gcloud") {
        critical = (has("instances") || has("clusters") || has("projects") || has("buckets") || has("disks") ||
                    has("databases"));
    } else if (name == "az") {
        critical = has("group") || has("vm") || has("db") || has("server") || has("aks") || has("storage");
    } else {
        critical = has("droplet") || has("database") || has("volume") || has("cluster") || has("server");
    }
    f.add(critical ? "guard.cloud-delete-critical" : "guard.cloud-delete");
}

void packages(std::string_view name, const Args &a, Findings &f)
{
    std::vector<std::string> ops = a.operands();
    bool removes = false;
    bool autoremove = false;
    if (name == "pacman") {
        removes = a.shortFlag('R');
    } else if (name == "apk") {
        removes = !ops.empty() && ops.front() == "del";
    } else if (!ops.empty()) {
        removes = oneOf(ops.front(), {"remove", "purge", "erase", "autoremove", "rm", "uninstall"});
        autoremove = ops.front() == "autoremove" || a.longFlag("auto-remove") || a.longFlag("autoremove");
    }
    if (name == "rpm") removes = a.shortFlag('e') || a.longFlag("erase");
    if (name == "dpkg") removes = a.shortFlag('r') || a.shortFlag('P') || a.longFlag("remove") || a.longFlag("purge");
    if (!removes) return;
    for (const std::string &o : ops)
        if (isEssentialPackage(o)) {
            f.add("guard.package-remove-essential");
            return;
        }
    const bool unattended = a.shortFlag('y') || a.longFlag("yes") || a.longFlag("assume-yes") ||
        a.longFlag("noconfirm");
    if (autoremove && unattended) f.add("guard.package-autoremove");
}

void kill(std::string_view name, const Args &a, const GuardContext &c, Findings &f)
{
    const std::vector<std::string> &w = a.words();
    if (name == "killall5") {
        f.add("guard.kill-all-processes");
        return;
    }
    if (name == "kill") {
        for (size_t i = 0; i < w.size(); ++i) {
            const std::string &x = w[i];
            const bool signalOption = x == "-s" || x == "-n";
            if (signalOption) {
                ++i;
                continue;
            }
            if (x == "-1" && i + 1 >= w.size()) f.add("guard.kill-all-processes"); // "kill -1" alone is a signal
            else if (x == "-1" || x == "1") {
                // "-1" after a signal, or pid 1 (init), stops everything.
                const bool afterSignal = i > 0 && w[i - 1].size() > 1 && w[i - 1][0] == '-';
                if (x == "1" || afterSignal) f.add("guard.kill-all-processes");
            } else if ((x == "$$" || x == "$PPID") && c.remote) {
                f.add("guard.kill-own-session");
            }
        }
        return;
    }
    // pkill, killall
    const std::vector<std::string> ops = a.operands();
    for (const std::string &o : ops)
        if (oneOf(o, {"sshd", "ssh", "bash", "zsh", "sh", "-bash", "systemd", "init"}) && c.remote)
            f.add(o == "systemd" || o == "init" ? "guard.kill-all-processes" : "guard.kill-own-session");
    const std::string user = a.value("-u").empty() ? a.value("--user") : a.value("-u");
    if (!user.empty() && c.remote) f.add(user == "root" ? "guard.kill-all-processes" : "guard.kill-own-session");
}

void sed(const Args &a, Findings &f)
{
    bool inPlace = a.longFlag("in-place");
    for (const std::string &w : a.words())
        if (w.size() > 1 && w[0] == '-' && w[1] != '-' && w.find('i') != std::string::npos) inPlace = true;
    if (!inPlace) return;
    for (const std::string &o : a.operands()) {
        const std::string_view code = writeCode(o, false);
        if (!code.empty()) f.add(code);
        const std::string p = normalPath(o);
        if (oneOf(p, {"/etc/passwd", "/etc/shadow", "/etc/group", "/etc/fstab"})) f.add("guard.overwrite-system-file");
    }
}

void account(std::string_view name, const Args &a, Findings &f)
{
    const std::vector<std::string> ops = a.operands();
    if (name == "userdel" || name == "deluser") {
        if (a.shortFlag('r') || a.longFlag("remove") || a.longFlag("remove-home") || a.longFlag("remove-all-files"))
            f.add("guard.user-delete-home");
        else f.add("guard.user-delete");
        return;
    }
    bool locks = false;
    if (name == "passwd")
        locks = a.shortFlag('l') || a.shortFlag('d') || a.shortFlag('e') || a.longFlag("lock") ||
            a.longFlag("delete") || a.longFlag("expire");
    if (name == "usermod") {
        locks = a.shortFlag('L') || a.shortFlag('e') || a.longFlag("lock") || a.longFlag("expiredate");
        const std::string shell = a.value("-s").empty() ? a.value("--shell") : a.value("-s");
        if (shell.find("nologin") != std::string::npos || shell == "/bin/false") locks = true;
    }
    if (name == "chage") locks = a.value("-E") == "0" || a.value("--expiredate") == "0";
    if (!locks) return;
    const bool self = ops.empty() || oneOf(ops.back(), {"$USER", "${USER}", "$(whoami)", "`whoami`", "$LOGNAME"});
    f.add(self ? "guard.account-lock-self" : "guard.account-lock");
}

void power(std::string_view name, const Args &a, Findings &f)
{
    if (name == "shutdown" && (a.shortFlag('c') || a.longFlag("show"))) return; // cancelling or showing
    if (name == "init" || name == "telinit") {
        if (a.has({"0", "6"})) f.add("guard.power-off");
        else if (a.has({"1", "s", "S", "single"})) f.add("guard.power-off-other");
        return;
    }
    f.add("guard.power-off");
}

void network(std::string_view name, const Args &a, const GuardContext &c, Findings &f)
{
    const std::vector<std::string> ops = a.operands();
    auto has = [&ops](std::string_view w) { return std::find(ops.begin(), ops.end(), w) != ops.end(); };
    bool down = false;
    if (name == "ifdown") down = true;
    if (name == "ifconfig" && has("down")) down = true;
    if (name == "ip" &&
        ((has("link") && has("set") && has("down")) || (has("addr") && has("flush")) ||
         (has("address") && has("flush")) || (has("route") && has("flush"))))
        down = true;
    if (name == "nmcli" &&
        ((has("networking") && has("off")) || (has("con") && has("down")) || (has("connection") && has("down")) ||
         (has("device") && has("disconnect")) || (has("radio") && has("off"))))
        down = true;
    if (down && c.remote) f.add("guard.network-down");
    if ((name == "netplan" && has("apply")) || (name == "nmcli" && (has("reload") || has("up"))))
        f.add("guard.network-apply");
}

void disks(std::string_view name, const Args &a, Findings &f)
{
    if (startsWith(name, "mkfs") || oneOf(name, {"mke2fs", "mkswap", "mkdosfs", "mkntfs", "newfs", "mkfs.xfs"})) {
        f.add("guard.format-filesystem");
    } else if (name == "wipefs" ||
               (name == "sgdisk" &&
                (a.shortFlag('Z') || a.shortFlag('o') || a.longFlag("zap-all") || a.longFlag("clear"))) ||
               (name == "parted" && a.has({"mklabel"})) || (name == "sfdisk" && a.longFlag("delete"))) {
        f.add("guard.partition-table-wipe");
    } else if (oneOf(name, {"fdisk", "gdisk", "cfdisk", "parted", "sfdisk", "sgdisk", "growpart"})) {
        f.add("guard.partition-edit");
    } else if (oneOf(name, {"lvremove", "vgremove", "pvremove", "lvreduce"})) {
        f.add("guard.lvm-remove");
    } else if (name == "zfs" || name == "zpool") {
        if (a.first() != "destroy") return;
        bool snapshot = false;
        for (const std::string &o : a.operands()) snapshot = snapshot || o.find('@') != std::string::npos;
        f.add(snapshot ? "guard.zfs-destroy-snapshot" : "guard.zfs-destroy");
    } else if (name == "btrfs") {
        if (a.has({"subvolume", "sub"}) && a.has({"delete", "del"})) f.add("guard.zfs-destroy-snapshot");
    } else if ((name == "mdadm" && (a.longFlag("zero-superblock") || a.longFlag("stop"))) ||
               (name == "cryptsetup" && a.has({"erase", "luksErase", "luksKillSlot"})) || name == "blkdiscard" ||
               (name == "nvme" && a.has({"format", "sanitize"})) ||
               (name == "hdparm" && a.longFlag("security-erase"))) {
        f.add("guard.raid-crypt-erase");
    } else if (name == "diskutil") {
        const std::string sub = lower(a.first());
        if (oneOf(sub,
                  {"erasedisk", "erasevolume", "zerodisk", "randomdisk", "secureerase", "partitiondisk", "reformat",
                   "apfs"}))
            if (sub != "apfs" || a.has({"deleteContainer", "deleteVolume", "eraseVolume"}))
                f.add("guard.diskutil-erase");
    } else if (name == "shred" || name == "wipe" || name == "scrub") {
        if (anyOperand(a, [](std::string_view o) { return isBlockDevice(o); })) f.add("guard.shred-device");
    }
}

void database(std::string_view name, const Args &a, Findings &f)
{
    if (name == "dropdb" || (name == "mysqladmin" && a.has({"drop"}))) f.add("guard.sql-drop-database");
    else if (name == "pg_dropcluster") f.add("guard.pg-dropcluster");
    else if (name == "redis-cli") {
        std::string joined;
        for (const std::string &w : a.operands()) joined += " " + lower(w);
        if (joined.find(" flushall") != std::string::npos || joined.find(" flushdb") != std::string::npos)
            f.add("guard.redis-flush");
        else if (joined.find(" shutdown") != std::string::npos || joined.find(" config set") != std::string::npos ||
                 joined.find(" replicaof") != std::string::npos || joined.find(" slaveof") != std::string::npos ||
                 joined.find(" debug") != std::string::npos)
            f.add("guard.redis-admin");
    } else if (name == "etcdctl") {
        if (a.has({"del", "delete"}) && (a.longFlag("prefix") || a.longFlag("from-key")))
            f.add("guard.etcd-delete-prefix");
    }
}

void http(std::string_view name, const Args &a, Findings &f)
{
    if (name == "curl") {
        std::string method = a.value("-X").empty() ? a.value("--request") : a.value("-X");
        for (const std::string &w : a.words())
            if (startsWith(w, "-X") && w.size() > 2) method = w.substr(2);
        if (lower(method) == "delete") f.add("guard.http-delete");
    } else if (name == "wget") {
        if (lower(a.value("--method")) == "delete") f.add("guard.http-delete");
    } else if (name == "http" || name == "https" || name == "xh") {
        if (a.first() == "DELETE") f.add("guard.http-delete");
    }
}

void iac(std::string_view name, const Args &a, Findings &f)
{
    const std::string sub = a.first();
    const bool terraform = name == "terraform";
    if (sub == "destroy" || (sub == "apply" && (a.has({"-destroy", "--destroy"}))))
        f.add(terraform ? "guard.terraform-destroy" : "guard.iac-destroy");
    else if ((sub == "apply" && (a.has({"-auto-approve", "--auto-approve"}))) ||
             (name == "pulumi" && sub == "up" && (a.has({"--yes", "-y", "--skip-preview", "-f"}))))
        f.add("guard.iac-unreviewed");
}

void windows(std::string_view name, const Args &a, Findings &f)
{
    const std::string n = lower(name);
    std::string joined;
    for (const std::string &w : a.words()) joined += " " + lower(w);
    if (n == "reg" && a.words().size() > 1 && lower(a[0]) == "delete" &&
        (startsWith(lower(a[1]), "hklm") || startsWith(lower(a[1]), "hkey_local_machine")))
        f.add("guard.registry-delete");
    else if (n == "wsl" && (joined.find("--unregister") != std::string::npos)) f.add("guard.wsl-unregister");
    else if (n == "set-executionpolicy" &&
             (joined.find("unrestricted") != std::string::npos || joined.find("bypass") != std::string::npos))
        f.add("guard.windows-policy-weaken");
    else if (n == "stop-service") f.add("guard.windows-service-stop");
    else if (n == "format-volume" || n == "clear-disk" || (n == "format" && joined.find(':') != std::string::npos))
        f.add("guard.windows-format");
    else if (n == "cipher" && joined.find(" /w") != std::string::npos) f.add("guard.windows-wipe-free");
    else if (n == "stop-computer" || n == "restart-computer") f.add("guard.power-off");
    else if (n == "vssadmin" && joined.find("delete") != std::string::npos) f.add("guard.windows-recovery-delete");
    else if (n == "reagentc" && joined.find("/disable") != std::string::npos) f.add("guard.windows-recovery-delete");
    else if (n == "csrutil" && joined.find("disable") != std::string::npos) f.add("guard.macos-protection-off");
    else if (n == "spctl" &&
             (joined.find("--master-disable") != std::string::npos ||
              joined.find("--global-disable") != std::string::npos))
        f.add("guard.macos-protection-off");
    else if (n == "launchctl" &&
             (joined.find(" bootout system") != std::string::npos ||
              (joined.find(" unload") != std::string::npos && joined.find("/system/library/") != std::string::npos)))
        f.add("guard.macos-launchd-system");
}

} // namespace

void judgeCommand(std::string_view name, const Args &a, const GuardContext &c, Findings &f)
{
    if (name == "rm" || name == "unlink" || name == "rmdir") rm(a, f);
    else if (name == "chmod" || name == "chown" || name == "chgrp") chmodChown(name, a, f);
    else if (name == "mv") {
        std::vector<std::string> ops = a.operands();
        if (ops.size() >= 2) {
            ops.pop_back();
            if (std::any_of(ops.begin(), ops.end(), [](const std::string &o) { return isCriticalPath(o); }))
                f.add("guard.mv-critical");
            else if (std::any_of(ops.begin(), ops.end(), [](const std::string &o) { return isSshPath(o); }))
                f.add("guard.ssh-keys-remove");
        }
        copyTo(a, f, true);
    } else if (name == "cp" || name == "install" || name == "rsync" || name == "ln") {
        if (name != "ln" || a.shortFlag('f')) copyTo(a, f, true);
    } else if (name == "tee") tee(a, f);
    else if (name == "truncate") {
        for (const std::string &o : a.operands())
            if (const std::string_view code = writeCode(o, true); !code.empty()) f.add(code);
    } else if (name == "dd") dd(a, f);
    else if (name == "find") {
        const bool deletes = a.has({"-delete"}) || a.has({"-exec", "-execdir"});
        if (!deletes) return;
        for (const std::string &w : a.words()) {
            if (!w.empty() && (w[0] == '-' || w[0] == '(' || w[0] == '!')) break;
            if (isCriticalPath(w) && a.has({"-delete"})) f.add("guard.find-delete-critical");
        }
    } else if (oneOf(name, {"shutdown", "reboot", "halt", "poweroff", "init", "telinit"})) power(name, a, f);
    else if (name == "systemctl") systemctl(a, c, f);
    else if (name == "service" || name == "rc-service") {
        const std::vector<std::string> ops = a.operands();
        if (ops.size() >= 2) service(ops[1], {ops[0]}, c, f);
    } else if (oneOf(name, {"iptables", "ip6tables", "iptables-nft", "iptables-legacy", "ip6tables-nft"}))
        iptables(a, f);
    else if (oneOf(name, {"iptables-restore", "ip6tables-restore", "netfilter-persistent"}))
        f.add("guard.firewall-apply");
    else if (name == "ufw") ufw(a, f);
    else if (name == "nft") nft(a, f);
    else if (name == "firewall-cmd") {
        if (a.longFlag("reload") || a.longFlag("complete-reload")) f.add("guard.firewalld-apply");
        if (a.longFlag("panic-on")) f.add("guard.firewall-drop-all");
        if (a.value("--remove-service") == "ssh") f.add("guard.firewall-block-ssh", 22);
    } else if (name == "setenforce") {
        if (a.has({"1", "Enforcing", "enforcing"})) f.add("guard.selinux-enforce");
        else if (a.has({"0", "Permissive", "permissive"})) f.add("guard.firewall-off");
    } else if (name == "fail2ban-client") {
        if (a.has({"banip"})) f.add("guard.fail2ban-ban");
    } else if (oneOf(name, {"kill", "pkill", "killall", "killall5"})) kill(name, a, c, f);
    else if (name == "crontab") {
        if (a.shortFlag('r') && !a.shortFlag('i')) f.add("guard.crontab-remove");
    } else if (oneOf(name, {"userdel", "deluser", "passwd", "usermod", "chage"})) account(name, a, f);
    else if (name == "history") {
        if (a.shortFlag('c')) f.add("guard.history-clear");
    } else if (name == "journalctl") {
        if (a.longFlag("vacuum-time") || a.longFlag("vacuum-size") || a.longFlag("vacuum-files"))
            f.add("guard.journal-vacuum");
    } else if (oneOf(name, {"apt", "apt-get", "aptitude", "dnf", "yum", "zypper", "pacman", "apk", "rpm", "dpkg"}))
        packages(name, a, f);
    else if (name == "git") git(a, f);
    else if (name == "docker" || name == "podman" || name == "nerdctl") docker(a, f);
    else if (name == "docker-compose") {
        if (a.first() == "down" && (a.shortFlag('v') || a.longFlag("volumes"))) f.add("guard.docker-volume-delete");
    } else if (name == "kubectl" || name == "oc" || name == "k") kubectl(a, f);
    else if (name == "helm") {
        if (oneOf(a.first(), {"uninstall", "delete", "del", "un"})) f.add("guard.helm-uninstall");
    } else if (oneOf(name, {"terraform", "tofu", "terragrunt", "pulumi", "cdk"})) iac(name, a, f);
    else if (oneOf(name, {"aws", "gcloud", "az", "doctl", "hcloud", "linode-cli"})) cloud(name, a, f);
    else if (name == "ansible") {
        const std::string pattern = a.first();
        if ((pattern == "all" || pattern == "*") && (a.has({"-m", "-a"}) || a.longFlag("args")))
            f.add("guard.ansible-all-hosts");
    } else if (name == "sed" || name == "perl") sed(a, f);
    else if (oneOf(name, {"ifdown", "ifconfig", "ip", "nmcli", "netplan"})) network(name, a, c, f);
    else if (oneOf(name, {"dropdb", "mysqladmin", "pg_dropcluster", "redis-cli", "etcdctl"})) database(name, a, f);
    else if (oneOf(name, {"curl", "wget", "http", "https", "xh"})) http(name, a, f);
    else if (startsWith(name, "mkfs") ||
             oneOf(name,
                   {"mke2fs",   "mkswap",   "mkdosfs", "mkntfs", "newfs",    "wipefs",     "sgdisk",     "parted",
                    "sfdisk",   "fdisk",    "gdisk",   "cfdisk", "growpart", "lvremove",   "vgremove",   "pvremove",
                    "lvreduce", "zfs",      "zpool",   "btrfs",  "mdadm",    "cryptsetup", "blkdiscard", "nvme",
                    "hdparm",   "diskutil", "shred",   "wipe",   "scrub"}))
        disks(name, a, f);
    else windows(name, a, f);
}

namespace {

// The words of a statement, upper-cased, with the statement's end at ";" or a quote.
std::vector<std::vector<std::string>> statements(std::string_view text)
{
    std::vector<std::vector<std::string>> out(1);
    std::string word;
    auto flush = [&] {
        if (!word.empty()) out.back().push_back(std::move(word));
        word.clear();
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        } else {
            flush();
            if (c == ';' || c == '"' || c == '\'' || c == '`') {
                if (!out.back().empty()) out.emplace_back();
            }
        }
    }
    flush();
    return out;
}

size_t indexOf(const std::vector<std::string> &words, std::string_view word, size_t from = 0)
{
    for (size_t i = from; i < words.size(); ++i)
        if (words[i] == word) return i;
    return std::string::npos;
}

} // namespace

void judgeStatements(std::string_view text, Findings &f)
{
    for (const std::vector<std::string> &s : statements(text)) {
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            const std::string &w = s[i];
            const std::string &next = s[i + 1];
            if (w == "DROP" && (next == "DATABASE" || next == "SCHEMA")) f.add("guard.sql-drop-database");
            else if (w == "DROP" && (next == "TABLE" || next == "VIEW" || next == "USER" || next == "ROLE"))
                f.add("guard.sql-drop");
            else if (w == "TRUNCATE" && (next == "TABLE" || (i == 0 && s.size() == 2))) f.add("guard.sql-drop");
            else if (w == "ALTER" && next == "TABLE" && indexOf(s, "DROP", i + 2) != std::string::npos)
                f.add("guard.sql-alter-drop");
            else if (w == "DELETE" && next == "FROM" && indexOf(s, "WHERE", i + 2) == std::string::npos &&
                     i + 2 < s.size())
                f.add("guard.sql-delete-all");
            else if (w == "UPDATE" && i + 2 < s.size() && s[i + 2] == "SET" &&
                     indexOf(s, "WHERE", i + 3) == std::string::npos)
                f.add("guard.sql-update-all");
        }
        if (!s.empty() && (s[0] == "FLUSHALL" || s[0] == "FLUSHDB")) f.add("guard.redis-flush");
        if (s.size() >= 2 && s[0] == "CONFIG" && s[1] == "SET") f.add("guard.redis-admin");
    }
    // MongoDB shell calls, read without blanks.
    std::string packed;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) packed.push_back(c);
    if (packed.find(".dropDatabase(") != std::string::npos) f.add("guard.mongo-drop-database");
    if (packed.find(".drop()") != std::string::npos && packed.find("db.") != std::string::npos)
        f.add("guard.mongo-drop-collection");
    if (packed.find(".deleteMany({})") != std::string::npos || packed.find(".remove({})") != std::string::npos)
        f.add("guard.mongo-delete-all");
}

} // namespace zelvik::protect::rules
