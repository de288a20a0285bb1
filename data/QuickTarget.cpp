#include "data/QuickTarget.h"

#include "data/ServerText.h"

#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>

namespace appdata {

namespace {

std::optional<int> portOf(const QString &digits)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,5}$"));
    if (!number.match(digits).hasMatch()) return std::nullopt;
    const int value = digits.toInt();
    if (value < 1 || value > 65535) return std::nullopt;
    return value;
}

bool isIpv6(const QString &text)
{
    // A zone ("%eth0") names the interface of a link-local address.
    const QString address = text.section(QLatin1Char('%'), 0, 0);
    if (text.contains(QLatin1Char('%'))) {
        static const QRegularExpression zone(QStringLiteral("^[\\w.-]+$"));
        if (!zone.match(text.section(QLatin1Char('%'), 1)).hasMatch()) return false;
    }
    in6_addr parsed{};
    return inet_pton(AF_INET6, address.toLatin1().constData(), &parsed) == 1;
}

// Letters and digits of any script, '_', '.' and '-', not starting with '.' or '-'.
bool isHostName(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral("^[\\p{L}\\p{N}_][\\p{L}\\p{N}_.-]*$"));
    return name.size() <= 253 && rule.match(name).hasMatch();
}

} // namespace

std::optional<QuickTarget> parseQuickTarget(const QString &text)
{
    QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.front() == QLatin1String("ssh")) words.removeFirst();
    QString destination, optionUser;
    std::optional<int> optionPort;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        // ssh's own options for the port and the login, the value joined or as the next word.
        if (word.startsWith(QLatin1String("-p")) || word.startsWith(QLatin1String("-l"))) {
            const QString value = word.size() > 2 ? word.mid(2) : (i + 1 < words.size() ? words[++i] : QString());
            if (value.isEmpty()) return std::nullopt;
            if (word.startsWith(QLatin1String("-p"))) {
                const std::optional<int> port = portOf(value);
                if (!port || (optionPort && *optionPort != *port)) return std::nullopt;
                optionPort = port;
            } else {
                if (!optionUser.isEmpty() && optionUser != value) return std::nullopt;
                optionUser = value;
            }
            continue;
        }
        if (word.startsWith(QLatin1Char('-')) || !destination.isEmpty()) return std::nullopt;
        destination = word;
    }
    if (destination.isEmpty()) return std::nullopt;

    QuickTarget target;
    QString hostPart = destination;
    if (const qsizetype at = destination.indexOf(QLatin1Char('@')); at >= 0) {
        target.user = destination.left(at);
        hostPart = destination.mid(at + 1);
        if (target.user.isEmpty() || hostPart.contains(QLatin1Char('@'))) return std::nullopt;
    }
    if (!optionUser.isEmpty()) {
        if (!target.user.isEmpty() && target.user != optionUser) return std::nullopt;
        target.user = optionUser;
    }
    // A user that reads as an option or carries control characters is no login name.
    if (target.user.startsWith(QLatin1Char('-')) || !typeableFromServer(target.user)) return std::nullopt;

    std::optional<int> typedPort;
    if (hostPart.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPart.indexOf(QLatin1Char(']'));
        if (close < 0) return std::nullopt;
        const QString after = hostPart.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) return std::nullopt;
            typedPort = portOf(after.mid(1));
            if (!typedPort) return std::nullopt;
        }
        target.host = hostPart.mid(1, close - 1);
        if (!isIpv6(target.host)) return std::nullopt;
        target.bracketed = true;
    } else {
        if (const qsizetype colon = hostPart.indexOf(QLatin1Char(':')); colon >= 0) {
            // One colon is a port; more would be a bare IPv6 address, which needs brackets here.
            if (hostPart.indexOf(QLatin1Char(':'), colon + 1) >= 0) return std::nullopt;
            typedPort = portOf(hostPart.mid(colon + 1));
            if (!typedPort) return std::nullopt;
            hostPart.truncate(colon);
        }
        if (!isHostName(hostPart)) return std::nullopt;
        target.host = hostPart;
    }
    if (typedPort && optionPort && *typedPort != *optionPort) return std::nullopt;
    target.port = optionPort ? optionPort : typedPort;
    return target;
}

} // namespace appdata
