#include "data/QuickTarget.h"

#include "core_api/wire/HostPort.h"
#include "data/HostName.h"
#include "data/ServerText.h"

#include <QRegularExpression>
#include <QStringList>

namespace appdata {

namespace {

std::optional<int> portOf(const QString &digits)
{
    const auto port = wire::portNumber(digits.toStdString());
    return port ? std::optional<int>(*port) : std::nullopt;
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

    const std::optional<TypedHostPort> split = splitHostPort(hostPart);
    // A bare IPv6 address would read its last group as a port where people add one: here it
    // needs brackets.
    if (!split || (!split->bracketed && split->host.contains(QLatin1Char(':')))) return std::nullopt;
    const std::optional<int> typedPort = split->port;
    target.host = split->host;
    target.bracketed = split->bracketed;
    if (typedPort && optionPort && *typedPort != *optionPort) return std::nullopt;
    target.port = optionPort ? optionPort : typedPort;
    return target;
}

} // namespace appdata
