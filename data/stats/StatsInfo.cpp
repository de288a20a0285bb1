#include "data/stats/StatsInfo.h"

#include "data/stats/StatsReading.h"
#include "data/stats/StatsScripts.h"

#include <QRegularExpression>

#include <map>

namespace stats {
namespace {

using namespace reading;

void addAddress(ServerInfo &info, const QString &interface, const QString &address)
{
    if (skipAddress(interface, address)) return;
    info.addresses.at(interface).append(address);
}

// `ip -o addr show`: "2: eth0    inet 192.0.2.2/24 …"; "eth0@if12" lists under eth0.
void ipAddresses(ServerInfo &info, const QStringList &lines)
{
    for (const QString &line : lines) {
        const QStringList w = words(line);
        if (w.size() < 4 || (w[2] != QLatin1String("inet") && w[2] != QLatin1String("inet6"))) continue;
        const QString interface = w[1].section(QLatin1Char('@'), 0, 0);
        const QString address = w[3].section(QLatin1Char('/'), 0, 0);
        addAddress(info, interface, address);
    }
}

// `ifconfig`: header lines start an interface; indented "inet"/"inet6" lines belong to it.
void ifconfigAddresses(ServerInfo &info, const QStringList &lines)
{
    std::optional<QString> current;
    for (const QString &line : lines) {
        const QStringList w = words(line);
        const bool indented = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
        if (!indented) {
            if (w.isEmpty()) {
                current.reset();
                continue;
            }
            QString name = w[0];
            if (name.endsWith(QLatin1Char(':'))) name.chop(1);
            current = name;
            continue;
        }
        if (!current || w.size() < 2) continue;
        if (w[0] != QLatin1String("inet") && w[0] != QLatin1String("inet6")) continue;
        QString address = w[1];
        if (address.startsWith(QLatin1String("addr:"))) address = address.mid(5).trimmed();
        if (address.isEmpty() && w.size() >= 3) address = w[2];
        address = address.section(QLatin1Char('%'), 0, 0).section(QLatin1Char('/'), 0, 0);
        addAddress(info, *current, address);
    }
}

void mergePort(std::map<int, bool> &ports, int port, bool loopback)
{
    auto found = ports.find(port);
    if (found == ports.end()) ports.emplace(port, loopback);
    else if (found->second) found->second = loopback;
}

std::vector<ListenPort> listedPorts(const std::map<int, bool> &ports)
{
    std::vector<ListenPort> out;
    out.reserve(ports.size());
    for (const auto &[port, local] : ports) out.push_back({port, local});
    return out;
}

std::optional<int> portOf(const QString &text)
{
    const auto port = toInt(text);
    if (!port || *port < 0 || *port > 65535) return std::nullopt;
    return int(*port);
}

std::vector<ListenPort> listening(const QStringList *lines, bool dotted)
{
    std::map<int, bool> ports;
    if (!lines) return {};
    const QChar separator = dotted ? QLatin1Char('.') : QLatin1Char(':');
    for (const QString &line : *lines) {
        const QStringList w = words(line);
        if (w.size() < 4 || !line.contains(QLatin1String("LISTEN"))) continue;
        const QString &endpoint = w[3];
        const qsizetype at = endpoint.lastIndexOf(separator);
        if (at < 0) continue;
        const auto port = portOf(endpoint.mid(at + 1));
        if (!port) continue;
        QString address = endpoint.left(at);
        address.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const bool loopback = address.startsWith(QLatin1String("127.")) ||
            address.startsWith(QLatin1String("::ffff:127.")) || address == QLatin1String("::1") ||
            address == QLatin1String("localhost");
        mergePort(ports, *port, loopback);
    }
    return listedPorts(ports);
}

std::optional<int64_t> firstGroup(const QString &text, const QRegularExpression &pattern)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    return toInt(match.captured(1));
}

std::optional<QString> virtualMachineOf(const QString &makerAndModel)
{
    static const std::pair<const char *, const char *> table[] = {{"vmware", "vmware"},
                                                                  {"virtualbox", "oracle"},
                                                                  {"qemu", "kvm"},
                                                                  {"kvm", "kvm"},
                                                                  {"xen", "xen"},
                                                                  {"amazon ec2", "amazon"},
                                                                  {"google compute", "google"},
                                                                  {"parallels", "parallels"},
                                                                  {"virtual machine", "microsoft"}};
    for (const auto &[contained, name] : table)
        if (makerAndModel.contains(QLatin1String(contained))) return QString::fromLatin1(name);
    return std::nullopt;
}

std::optional<QString> nonEmpty(const QString &text)
{
    if (text.isEmpty()) return std::nullopt;
    return text;
}

ServerInfo windowsInfo(const StatsSectionMap &sections)
{
    ServerInfo info;
    Ordered<QString> keys;
    if (const QStringList *sys = section(sections, "wsys"))
        for (const QString &line : *sys) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            const QString value = line.mid(eq + 1).trimmed();
            if (value.isEmpty()) continue;
            keys.set(line.left(eq), value);
        }
    auto key = [&](const char *name) -> std::optional<QString> {
        if (const QString *value = keys.find(QLatin1String(name))) return *value;
        return std::nullopt;
    };
    if (const QStringList *ips = section(sections, "wip"))
        for (const QString &line : *ips) {
            const qsizetype bar = line.lastIndexOf(QLatin1Char('|'));
            if (bar <= 0) continue;
            const QString alias = line.left(bar).trimmed();
            const QString address = line.mid(bar + 1).trimmed().section(QLatin1Char('%'), 0, 0);
            if (alias.startsWith(QLatin1String("Loopback"))) continue;
            addAddress(info, alias, address);
        }
    std::map<int, bool> ports;
    if (const QStringList *listen = section(sections, "wlisten"))
        for (const QString &line : *listen) {
            const QStringList w = words(line);
            if (w.size() != 2) continue;
            const auto port = portOf(w[1]);
            if (!port) continue;
            mergePort(ports, *port, w[0].startsWith(QLatin1String("127.")) || w[0] == QLatin1String("::1"));
        }
    info.listening = listedPorts(ports);
    if (const auto caption = key("caption")) {
        static const QRegularExpression microsoft(QStringLiteral("^Microsoft\\s+"));
        QString release = *caption;
        release.remove(microsoft);
        info.release = release;
    }
    info.kernelRelease = key("version");
    info.machine = key("arch");
    info.hostName = key("host");
    if (const auto users = key("users")) info.users = toInt(*users);
    info.cpuModel = tidyCpu(key("cpu"));
    if (const auto cores = key("cores")) info.cores = toInt(*cores);
    if (const auto mhz = key("mhz")) info.cpuMhz = toDouble(*mhz);
    info.virtualization = virtualMachineOf(
        (key("maker").value_or(QString()) + QLatin1Char(' ') + key("model").value_or(QString())).toLower());
    info.system = StatsOs::Windows;
    info.rebootRequired = sections.contains(QStringLiteral("reboot"));
    return info;
}

void linuxFacts(ServerInfo &info, const StatsSectionMap &sections)
{
    if (const QStringList *release = section(sections, "release")) {
        Ordered<QString> values;
        for (const QString &line : *release) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            QString value = line.mid(eq + 1);
            value.remove(QLatin1Char('"'));
            values.set(line.left(eq), value.trimmed());
        }
        if (const QString *pretty = values.find(QStringLiteral("PRETTY_NAME"))) {
            info.release = *pretty;
        } else {
            QStringList parts;
            if (const QString *name = values.find(QStringLiteral("NAME"))) parts.append(*name);
            if (const QString *version = values.find(QStringLiteral("VERSION_ID"))) parts.append(*version);
            if (!parts.isEmpty()) info.release = parts.join(QLatin1Char(' '));
        }
    }
    if (const QStringList *cpu = section(sections, "cpu"))
        for (const QString &line : *cpu) {
            if (const auto count = toInt(line)) {
                info.cores = *count > 0 ? count : std::nullopt;
                continue;
            }
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon > 0) info.cpuModel = tidyCpu(line.mid(colon + 1));
        }
    if (const QStringList *virt = section(sections, "virt"))
        for (const QString &line : *virt) {
            const QString value = line.trimmed();
            if (!value.isEmpty() && value != QLatin1String("none")) {
                info.virtualization = value;
                break;
            }
        }
    if (const QStringList *page = section(sections, "page")) {
        if (page->size() > 0) info.pageSize = toInt(page->at(0)).value_or(4096);
        if (page->size() > 1) info.clockTicks = toInt(page->at(1)).value_or(100);
    }
}

} // namespace

ServerInfo parseStatsInfo(const QString &text)
{
    const StatsSectionMap sections = statsSections(text);
    if (sections.contains(QStringLiteral("wsys"))) return windowsInfo(sections);
    const QStringList *uname = section(sections, "uname");
    if (sections.contains(QStringLiteral("unsupported"))) {
        const QString *name = firstLine(sections, "unsupported");
        if (!name) name = firstLine(sections, "uname");
        ServerInfo info;
        info.unsupportedName = systemName(name ? name->trimmed() : QString());
        return info;
    }
    ServerInfo info;
    info.system = statsOsOf(firstLine(sections, "uname"));
    if (!info.system) return ServerInfo{};
    const Ordered<QString> sysctl = keyed(section(sections, "sysctl"));
    auto sys = [&](const char *name) -> std::optional<QString> {
        if (const QString *value = sysctl.find(QLatin1String(name))) return *value;
        return std::nullopt;
    };
    switch (*info.system) {
    case StatsOs::Linux:
        linuxFacts(info, sections);
        break;
    case StatsOs::Mac: {
        const Ordered<QString> release = keyed(section(sections, "release"));
        QStringList parts;
        if (const QString *name = release.find(QStringLiteral("ProductName"))) parts.append(*name);
        if (const QString *version = release.find(QStringLiteral("ProductVersion"))) parts.append(*version);
        if (!parts.isEmpty()) info.release = parts.join(QLatin1Char(' '));
        info.cpuModel = tidyCpu(sys("machdep.cpu.brand_string"));
        if (const auto ncpu = sys("hw.ncpu")) info.cores = toInt(*ncpu);
        if (const auto hz = sys("hw.cpufrequency"))
            if (const auto value = toInt(*hz); value && *value >= 1) info.cpuMhz = double(*value) / 1e6;
        if (sys("kern.hv_vmm_present") == QStringLiteral("1")) info.virtualization = QStringLiteral("vm");
        break;
    }
    case StatsOs::FreeBsd: {
        if (const QString *release = firstLine(sections, "release"))
            if (!release->trimmed().isEmpty()) info.release = QStringLiteral("FreeBSD ") + release->trimmed();
        info.cpuModel = tidyCpu(sys("hw.model"));
        if (const auto ncpu = sys("hw.ncpu")) info.cores = toInt(*ncpu);
        if (const auto guest = sys("kern.vm_guest"); guest && *guest != QLatin1String("none"))
            info.virtualization = *guest;
        break;
    }
    case StatsOs::Windows:
        break;
    }
    if (info.release) info.release = nonEmpty(info.release->trimmed());
    auto unameLine = [&](qsizetype i) -> std::optional<QString> {
        if (!uname || uname->size() <= i) return std::nullopt;
        return uname->at(i).trimmed();
    };
    info.kernelRelease = unameLine(1);
    info.machine = unameLine(2);
    info.hostName = unameLine(3);
    info.users = toInt(firstLine(sections, "users"));
    if (const QStringList *ip = section(sections, "ip")) ipAddresses(info, *ip);
    else if (const QStringList *ifconfig = section(sections, "ifconfig")) ifconfigAddresses(info, *ifconfig);
    info.listening = listening(section(sections, "listen"), *info.system != StatsOs::Linux);
    if (const QStringList *failed = section(sections, "failed")) {
        QStringList units;
        for (QString line : *failed) {
            line.replace(QChar(0x25cf), QLatin1Char(' '));
            const QStringList w = words(line);
            if (!w.isEmpty()) units.append(w[0]);
        }
        info.failedUnits = units;
    }
    if (const QStringList *updates = section(sections, "updates")) {
        static const QRegularExpression all(QStringLiteral("(\\d+)\\s+(?:updates?|packages?)\\s+can be"),
                                            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression security(
            QStringLiteral("(\\d+)\\s+(?:of these updates are|updates? (?:are|is))\\s+(?:standard\\s+)?security"),
            QRegularExpression::CaseInsensitiveOption);
        const QString notice = updates->join(QLatin1Char('\n'));
        info.updates = firstGroup(notice, all);
        info.securityUpdates = firstGroup(notice, security);
    }
    info.rebootRequired = sections.contains(QStringLiteral("reboot"));
    return info;
}

} // namespace stats
