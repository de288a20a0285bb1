// The shared readers of provider answers: value text, JSON decoding, the Azure host test and
// the guess of a server's operating system from an image name.
#include "data/cloud/CloudProvider.h"

#include "data/ServerText.h"

#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <cmath>
#include <cstdlib>

namespace cloud {

CloudJson cloudJson(const QString &text)
{
    try {
        return CloudJson::parse(text.toStdString());
    } catch (const CloudJson::exception &) {
        // A syntax error, and also a number beyond a double's range (out_of_range while parsing).
        throw CloudError(CloudErrorKind::server);
    }
}

QString cloudString(const CloudJson &value)
{
    if (!value.is_string()) return {};
    return cloudText(value);
}

QString cloudText(const CloudJson &value)
{
    if (value.is_string()) {
        // Names, tags and addresses are shown: without control and bidi characters.
        QString text = appdata::shownFromServer(QString::fromStdString(value.get<std::string>()));
        static const QRegularExpression controls(QStringLiteral("[\\x00-\\x1f\\x7f]"));
        text.remove(controls);
        return text.trimmed();
    }
    if (value.is_number_integer()) {
        return value.is_number_unsigned() ? QString::number(value.get<unsigned long long>())
                                          : QString::number(value.get<long long>());
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(d, 'f', 0) + QStringLiteral(".0");
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

bool cloudSameHost(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) return false;
    if (!url.userInfo().isEmpty()) return false;
    if (url.port() != -1 && url.port() != 443) return false;
    return url.host().compare(cloudApiHost(QStringLiteral("azure")), Qt::CaseInsensitive) == 0;
}

vault::ServerOs windowsSystem()
{
    vault::ServerOs os;
    os.family = QStringLiteral("windows");
    os.id = QStringLiteral("windows");
    os.name = QStringLiteral("Windows");
    return os;
}

namespace {

struct SystemRow {
    const char *word;
    const char *id;
    const char *name;
};
constexpr std::array<SystemRow, 22> kSystems{{
    {"rocky", "rocky", "Rocky Linux"},
    {"almalinux", "almalinux", "AlmaLinux"},
    {"alma", "almalinux", "AlmaLinux"},
    {"centos", "centos", "CentOS"},
    {"ubuntu", "ubuntu", "Ubuntu"},
    {"debian", "debian", "Debian"},
    {"fedora", "fedora", "Fedora"},
    {"opensuse", "opensuse", "openSUSE"},
    {"sles", "opensuse", "SUSE"},
    {"suse", "opensuse", "SUSE"},
    {"alpine", "alpine", "Alpine"},
    {"archlinux", "arch", "Arch Linux"},
    {"arch", "arch", "Arch Linux"},
    {"rhel", "rhel", "Red Hat Enterprise Linux"},
    {"redhat", "rhel", "Red Hat Enterprise Linux"},
    {"red hat", "rhel", "Red Hat Enterprise Linux"},
    {"amazon linux", "amzn", "Amazon Linux"},
    {"amzn", "amzn", "Amazon Linux"},
    {"al2023", "amzn", "Amazon Linux"},
    {"freebsd", "freebsd", "FreeBSD"},
    {"openbsd", "openbsd", "OpenBSD"},
    {"windows", "windows", "Windows"},
}};

} // namespace

std::optional<vault::ServerOs> cloudSystemOf(const QString &given)
{
    const QString text = given.left(200).toLower();
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression versionAfter(
        QStringLiteral("\\G[\\s/:_-]*(?:[a-z]+[\\s/:_-]+){0,2}(\\d+(?:[._]\\d+)*)"));
    for (const SystemRow &row : kSystems) {
        const QString word = QRegularExpression::escape(QString::fromLatin1(row.word));
        const QRegularExpression alone(QStringLiteral("(^|[^a-z])") + word + QStringLiteral("(?![a-z])"));
        const QRegularExpression joined(QStringLiteral("(^|[^a-z])") + word + QStringLiteral("(?=linux|server)"));
        std::vector<qsizetype> ends;
        for (const QRegularExpression *pattern : {&alone, &joined}) {
            auto it = pattern->globalMatch(text);
            while (it.hasNext()) ends.push_back(it.next().capturedEnd());
        }
        if (ends.empty()) continue;
        QString version;
        for (const qsizetype end : ends) {
            const auto m = versionAfter.match(text, end, QRegularExpression::NormalMatch,
                                              QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch() && !m.captured(1).isEmpty()) {
                version = m.captured(1).replace(QLatin1Char('_'), QLatin1Char('.'));
                break;
            }
        }
        if (QLatin1String(row.word) == QLatin1String("al2023")) version = QStringLiteral("2023");
        static const QRegularExpression fourDigits(QStringLiteral("^\\d{4}$"));
        if (QLatin1String(row.id) == QLatin1String("ubuntu") && fourDigits.match(version).hasMatch())
            version.insert(2, QLatin1Char('.'));
        vault::ServerOs os;
        const QString id = QString::fromLatin1(row.id);
        os.family = id == QLatin1String("windows") || id == QLatin1String("freebsd") || id == QLatin1String("openbsd")
            ? id
            : QStringLiteral("linux");
        os.id = id;
        os.name = QString::fromLatin1(row.name);
        os.version = version;
        return os;
    }
    return std::nullopt;
}

} // namespace cloud
