#include "assist/OsLogo.h"

#include <QHash>

namespace assist {

const std::vector<std::pair<const char *, char32_t>> &osLogoTable()
{
    static const std::vector<std::pair<const char *, char32_t>> table = {
        {"ubuntu", 0xF647},     {"linuxmint", 0xF0A7},  {"apple", 0xEAC5},       {"debian", 0xECD9},
        {"manjaro", 0xF0F9},    {"gentoo", 0xEE4E},     {"redhat", 0xF3C4},      {"kalilinux", 0xF001},
        {"nixos", 0xF1E3},      {"centos", 0xEBE3},     {"raspberrypi", 0xF3A9}, {"voidlinux", 0xF6BA},
        {"archlinux", 0xEAD6},  {"freebsd", 0xEE1F},    {"popos", 0xF315},       {"alpinelinux", 0xEA71},
        {"openbsd", 0xF23D},    {"elementary", 0xED6C}, {"opensuse", 0xF254},    {"netbsd", 0xF1B9},
        {"deepin", 0xECDF},     {"suse", 0xF55E},       {"linux", 0xF0A4},       {"endeavouros", 0xED7B},
        {"rockylinux", 0xF40E}, {"almalinux", 0xEA6F},  {"zorin", 0xF785},
    };
    return table;
}

namespace {

const QHash<QString, QString> &identifiers()
{
    static const QHash<QString, QString> map = {
        {"ubuntu", "ubuntu"},
        {"debian", "debian"},
        {"rhel", "redhat"},
        {"centos", "centos"},
        {"arch", "archlinux"},
        {"alpine", "alpinelinux"},
        {"opensuse", "opensuse"},
        {"opensuse-leap", "opensuse"},
        {"opensuse-tumbleweed", "opensuse"},
        {"sles", "suse"},
        {"sled", "suse"},
        {"rocky", "rockylinux"},
        {"almalinux", "almalinux"},
        {"linuxmint", "linuxmint"},
        {"manjaro", "manjaro"},
        {"kali", "kalilinux"},
        {"raspbian", "raspberrypi"},
        {"gentoo", "gentoo"},
        {"nixos", "nixos"},
        {"void", "voidlinux"},
        {"pop", "popos"},
        {"elementary", "elementary"},
        {"deepin", "deepin"},
        {"endeavouros", "endeavouros"},
        {"zorin", "zorin"},
        {"freebsd", "freebsd"},
        {"openbsd", "openbsd"},
        {"netbsd", "netbsd"},
    };
    return map;
}

} // namespace

std::optional<QString> osLogoSlug(const std::optional<vault::ServerOs> &os)
{
    if (!os) return std::nullopt;
    if (os->family == QLatin1String("macos")) return QStringLiteral("apple");
    if (os->family == QLatin1String("windows")) return std::nullopt;
    if (const auto it = identifiers().constFind(os->id); it != identifiers().constEnd()) return *it;
    if (os->family == QLatin1String("linux") && os->id != QLatin1String("fedora")) return QStringLiteral("linux");
    if (const auto it = identifiers().constFind(os->family); it != identifiers().constEnd()) return *it;
    return std::nullopt;
}

std::optional<QString> osLogo(const std::optional<vault::ServerOs> &os)
{
    const auto slug = osLogoSlug(os);
    if (!slug) return std::nullopt;
    for (const auto &[name, code] : osLogoTable())
        if (*slug == QLatin1String(name)) return QString::fromUcs4(&code, 1);
    return std::nullopt;
}

} // namespace assist
