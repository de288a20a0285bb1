// Findings, option tests and path classes that the guard's rules share.
#include "zelvik/protect/GuardRules.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace zelvik::protect::rules {

void Findings::add(std::string_view code, uint32_t count)
{
    if (!has(code)) _items.emplace_back(std::string(code), count);
}

bool Findings::has(std::string_view code) const
{
    return std::any_of(_items.begin(), _items.end(), [&](const auto &item) { return item.first == code; });
}

void Findings::replace(std::string_view from, std::string_view to)
{
    for (auto &item : _items)
        if (item.first == from) item.first = std::string(to);
}

bool Args::has(std::initializer_list<std::string_view> words) const
{
    for (const std::string &w : _w)
        for (std::string_view candidate : words)
            if (w == candidate) return true;
    return false;
}

bool Args::shortFlag(char letter) const
{
    for (const std::string &w : _w) {
        if (w == "--") return false;
        if (w.size() > 1 && w[0] == '-' && w[1] != '-' && w.find(letter) != std::string::npos) return true;
    }
    return false;
}

bool Args::longFlag(std::string_view name) const
{
    for (const std::string &w : _w) {
        if (w == "--") return false;
        if (w.size() < 2 + name.size() || w.compare(0, 2, "--") != 0 || w.compare(2, name.size(), name) != 0) continue;
        if (w.size() == 2 + name.size() || w[2 + name.size()] == '=') return true;
    }
    return false;
}

std::string Args::value(std::string_view option) const
{
    for (size_t i = 0; i < _w.size(); ++i) {
        const std::string &w = _w[i];
        if (w == option) return i + 1 < _w.size() ? _w[i + 1] : std::string();
        if (w.size() > option.size() && w.compare(0, option.size(), option) == 0 && w[option.size()] == '=')
            return w.substr(option.size() + 1);
    }
    return {};
}

std::vector<std::string> Args::operands() const
{
    std::vector<std::string> out;
    bool optionsEnded = false;
    for (const std::string &w : _w) {
        if (!optionsEnded && w == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || w.empty() || w[0] != '-' || w == "-") out.push_back(w);
    }
    return out;
}

std::string Args::first() const
{
    for (const std::string &w : _w)
        if (!w.empty() && w[0] != '-') return w;
    return {};
}

std::string Args::first(std::initializer_list<std::string_view> optionsWithValue) const
{
    for (size_t i = 0; i < _w.size(); ++i) {
        const std::string &w = _w[i];
        if (w.empty()) continue;
        if (w[0] != '-') return w;
        for (std::string_view o : optionsWithValue)
            if (w == o) {
                ++i;
                break;
            }
    }
    return {};
}

Args Args::after(std::string_view word) const
{
    auto at = std::find(_w.begin(), _w.end(), word);
    if (at == _w.end()) return Args({});
    return Args(std::vector<std::string>(at + 1, _w.end()));
}

std::string normalPath(std::string_view path)
{
    std::string p(path);
    for (std::string_view home : {"${HOME}", "$HOME"})
        if (p.compare(0, home.size(), home) == 0 && (p.size() == home.size() || p[home.size()] == '/'))
            p = "~" + p.substr(home.size());
    std::string out;
    for (char c : p)
        if (!(c == '/' && !out.empty() && out.back() == '/')) out.push_back(c);
    // "dir/." and "dir/*" name what is in dir, which for a delete is dir itself.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::string_view tail : {"/.", "/*", "/.*"}) {
            if (out.size() > tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0) {
                out.resize(out.size() - tail.size() + 1);
                changed = true;
            }
        }
        if (out.size() > 1 && out.back() == '/') {
            out.pop_back();
            changed = true;
        }
    }
    if (out == "/*" || out == "/.") out = "/";
    return out;
}

bool isCriticalPath(std::string_view raw)
{
    // "$DIR/" and "${DIR}/*" delete from the root when the variable is empty.
    if (!raw.empty() && raw[0] == '$') {
        size_t end = 1;
        if (end < raw.size() && raw[end] == '{') end = raw.find('}');
        else
            while (end < raw.size() && (std::isalnum(static_cast<unsigned char>(raw[end])) || raw[end] == '_')) ++end;
        if (end != std::string_view::npos && end < raw.size()) {
            std::string_view tail = raw.substr(end + (raw[end] == '}' ? 1 : 0));
            if (tail == "/" || tail == "/*" || tail == "/.*") return true;
        }
    }
    const std::string p = normalPath(raw);
    static constexpr std::array kCritical = {
        "/",
        "~",
        "/bin",
        "/boot",
        "/dev",
        "/etc",
        "/home",
        "/lib",
        "/lib32",
        "/lib64",
        "/libx32",
        "/media",
        "/mnt",
        "/opt",
        "/proc",
        "/root",
        "/run",
        "/sbin",
        "/srv",
        "/sys",
        "/usr",
        "/var",
        "/usr/bin",
        "/usr/sbin",
        "/usr/lib",
        "/usr/lib64",
        "/usr/local",
        "/usr/share",
        "/usr/include",
        "/var/lib",
        "/var/log",
        "/var/www",
        "/var/lib/mysql",
        "/var/lib/postgresql",
        "/var/lib/docker",
        "/var/lib/mongodb",
        "/var/lib/redis",
        "/etc/ssh",
        "/Users",
        "/System",
        "/Library",
        "/Applications",
        "/private",
        "/Volumes",
    };
    for (const char *c : kCritical)
        if (p == c) return true;
    // A user's home folder: /home/NAME, /Users/NAME, ~NAME.
    for (std::string_view homes : {"/home/", "/Users/"})
        if (p.size() > homes.size() && p.compare(0, homes.size(), homes) == 0 &&
            p.find('/', homes.size()) == std::string::npos)
            return true;
    if (p.size() > 1 && p[0] == '~' && p.find('/') == std::string::npos) return true;
    return false;
}

bool isBlockDevice(std::string_view raw)
{
    const std::string p = normalPath(raw);
    if (p.rfind("/dev/", 0) != 0) return false;
    const std::string_view dev = std::string_view(p).substr(5);
    for (std::string_view prefix : {"sd", "hd", "vd", "xvd", "nvme", "mmcblk", "md", "dm-", "mapper/", "disk/", "loop",
                                    "sr", "zram", "rdisk", "disk", "nbd", "rbd", "bcache"})
        if (dev.rfind(prefix, 0) == 0) return true;
    return dev == "mem" || dev == "kmem" || dev == "port";
}

bool isSshPath(std::string_view raw)
{
    const std::string p = normalPath(raw);
    return p == "~/.ssh" || p.rfind("~/.ssh/", 0) == 0 || p.find("/.ssh") != std::string::npos || p == ".ssh" ||
        p.rfind(".ssh/", 0) == 0;
}

std::string_view writeCode(std::string_view raw, bool truncates)
{
    const std::string p = normalPath(raw);
    auto under = [&p](std::string_view folder) { return p.size() > folder.size() && p.rfind(folder, 0) == 0; };
    if (p == "/proc/sysrq-trigger") return "guard.sysrq-trigger";
    if (isBlockDevice(p)) return "guard.redirect-to-device";
    if (p == "/etc/ssh/sshd_config" || under("/etc/ssh/sshd_config.d/")) return "guard.sshd-config-change";
    if (p == "/etc/sudoers" || under("/etc/sudoers.d/")) return "guard.sudoers-change";
    if (under("/etc/pam.d/") || p == "/etc/pam.conf") return "guard.pam-change";
    if (p == "/etc/network/interfaces" || under("/etc/network/interfaces.d/") || under("/etc/netplan/") ||
        under("/etc/sysconfig/network-scripts/") || under("/etc/NetworkManager/system-connections/") ||
        under("/etc/systemd/network/"))
        return "guard.network-config-change";
    if (!truncates) return {};
    if (p.size() > 8 && p.compare(p.size() - 8, 8, "_history") == 0) return "guard.history-clear";
    if (p.find(".ssh/authorized_keys") != std::string::npos) return "guard.ssh-keys-remove";
    for (std::string_view file :
         {"/etc/passwd", "/etc/shadow", "/etc/group", "/etc/gshadow", "/etc/fstab", "/etc/crontab", "/etc/hosts",
          "/etc/resolv.conf", "/etc/profile", "/etc/bash.bashrc", "/etc/environment", "/etc/inittab", "/etc/rc.local",
          "/etc/ld.so.preload", "/etc/default/grub", "/etc/hostname", "/etc/login.defs", "/etc/nsswitch.conf",
          "/etc/security/limits.conf"})
        if (p == file) return "guard.overwrite-system-file";
    if (under("/boot/")) return "guard.overwrite-system-file";
    return {};
}

} // namespace zelvik::protect::rules
