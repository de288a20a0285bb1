#include "data/vault/ServerOs.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QHash>
#include <QStringList>

namespace vault {

namespace {

const QStringList kFamilies{"linux", "macos", "windows", "freebsd", "openbsd", "netbsd", "unix"};

// Control characters go, blanks around go, and the text is cut to its longest kept length.
QString cleaned(const Json &map, const char *key, int longest)
{
    const auto text = JsonFields::looseString(map, key);
    if (!text) return {};
    QString out;
    out.reserve(text->size());
    for (const QChar c : *text)
        if (c.unicode() >= 32 && c.unicode() != 127) out.append(c);
    return out.trimmed().left(longest);
}

} // namespace

Json ServerOs::toJson() const
{
    Json json = Json::object();
    json["family"] = JsonFields::text(family);
    const auto put = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) json[key] = JsonFields::text(value);
    };
    put("id", id);
    put("name", name);
    put("version", version);
    put("kernel", kernel);
    put("shell", shell);
    put("pm", pm);
    if (at) json["at"] = JsonFields::timeUtcText(*at);
    return json;
}

std::optional<ServerOs> ServerOs::fromJson(const Json &value)
{
    const auto family = JsonFields::looseString(value, "family");
    if (!family || !kFamilies.contains(*family)) return std::nullopt;
    ServerOs os;
    os.family = *family;
    os.id = cleaned(value, "id", 40);
    os.name = cleaned(value, "name", 60);
    os.version = cleaned(value, "version", 40);
    os.kernel = cleaned(value, "kernel", 80);
    os.shell = cleaned(value, "shell", 32);
    os.pm = cleaned(value, "pm", 24);
    if (const auto at = JsonFields::looseString(value, "at")) os.at = JsonFields::parseTime(*at);
    return os;
}

bool ServerOs::sameAs(const std::optional<ServerOs> &other) const
{
    return other && family == other->family && id == other->id && name == other->name && version == other->version &&
        kernel == other->kernel && shell == other->shell && pm == other->pm;
}

QString ServerOs::familyName(const QString &family)
{
    static const QHash<QString, QString> names{{"linux", "Linux"},     {"macos", "macOS"},     {"windows", "Windows"},
                                               {"freebsd", "FreeBSD"}, {"openbsd", "OpenBSD"}, {"netbsd", "NetBSD"}};
    return names.value(family, QStringLiteral("Unix"));
}

QString ServerOs::shortName(const QString &name)
{
    static const QHash<QString, QString> shortNames{{"Debian GNU/Linux", "Debian"},
                                                    {"Red Hat Enterprise Linux", "RHEL"},
                                                    {"Arch Linux", "Arch"},
                                                    {"Alpine Linux", "Alpine"},
                                                    {"Fedora Linux", "Fedora"},
                                                    {"Rocky Linux", "Rocky"},
                                                    {"AlmaLinux", "AlmaLinux"},
                                                    {"Amazon Linux", "Amazon Linux"},
                                                    {"CentOS Linux", "CentOS"},
                                                    {"CentOS Stream", "CentOS Stream"},
                                                    {"Linux Mint", "Mint"},
                                                    {"Kali GNU/Linux", "Kali"},
                                                    {"Raspbian GNU/Linux", "Raspbian"},
                                                    {"Void Linux", "Void"},
                                                    {"Gentoo Linux", "Gentoo"}};
    if (const auto it = shortNames.constFind(name); it != shortNames.constEnd()) return *it;
    if (name.size() <= 18) return name;
    return name.split(QLatin1Char(' ')).mid(0, 2).join(QLatin1Char(' '));
}

QString ServerOs::displayName() const
{
    QString shown = name.isEmpty() ? familyName(family) : shortName(name);
    if (!version.isEmpty()) {
        const QString v = family == QLatin1String("windows")
            ? version.split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'))
            : version;
        shown += QLatin1Char(' ') + v;
    }
    return shown;
}

QString ServerOs::tldrPlatform() const
{
    if (family == QLatin1String("macos")) return QStringLiteral("osx");
    if (family == QLatin1String("windows") || family == QLatin1String("freebsd") ||
        family == QLatin1String("openbsd") || family == QLatin1String("netbsd"))
        return family;
    return QStringLiteral("linux");
}

ServerOs ServerOs::local()
{
    // This build runs on Linux: the local machine is described from os-release.
    ServerOs os;
    os.family = QStringLiteral("linux");
    QFile release(QStringLiteral("/etc/os-release"));
    if (release.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : release.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq <= 0) continue;
            const QByteArray key = line.left(eq);
            QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
            if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
                value = value.mid(1, value.size() - 2);
            if (key == "ID") os.id = value.left(40);
            else if (key == "NAME") os.name = value.left(60);
            else if (key == "VERSION_ID") os.version = value.left(40);
        }
    }
    const QString shell = qEnvironmentVariable("SHELL");
    os.shell = shell.isEmpty() ? QString() : shell.section(QLatin1Char('/'), -1);
    if (QFile::exists(QStringLiteral("/usr/bin/apt-get"))) os.pm = QStringLiteral("apt");
    else if (QFile::exists(QStringLiteral("/usr/bin/dnf"))) os.pm = QStringLiteral("dnf");
    else if (QFile::exists(QStringLiteral("/usr/bin/pacman"))) os.pm = QStringLiteral("pacman");
    return os;
}

} // namespace vault
