#include "terminal/ConnectSteps.h"

#include <QStringList>

namespace terminal {
namespace {

QString &siteSetting()
{
    static QString site = [] {
        const QString fromEnvironment = qEnvironmentVariable("QUORVANE_SITE");
        return fromEnvironment.isEmpty() ? QStringLiteral("https://quorvane.app") : fromEnvironment;
    }();
    return site;
}

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *p : parts)
        if (text.contains(QLatin1String(p))) return true;
    return false;
}

} // namespace

QString toString(ConnectStep step)
{
    static const char *names[] = {"find", "connect", "verify", "login", "open"};
    return QStringLiteral("ConnectStep.") + QLatin1String(names[int(step)]);
}

QString toString(ConnectProblem problem)
{
    static const char *names[] = {"refused", "timeout", "notFound",    "hostKey",
                                  "login",   "network", "moshMissing", "other"};
    return QStringLiteral("ConnectProblem.") + QLatin1String(names[int(problem)]);
}

namespace connect_steps {

std::optional<ConnectStep> stepOfStage(const QString &stage)
{
    if (stage.startsWith(QLatin1String("Looking up"))) return ConnectStep::find;
    if (stage.startsWith(QLatin1String("Connecting to"))) return ConnectStep::connect;
    if (stage.startsWith(QLatin1String("Checking the key"))) return ConnectStep::verify;
    if (stage.startsWith(QLatin1String("Authenticating as"))) return ConnectStep::login;
    if (stage == QLatin1String("Login needed") || stage == QLatin1String("Touch your security key"))
        return ConnectStep::login;
    static const QStringList opening = {QStringLiteral("Opening shell"), QStringLiteral("Looking for tmux"),
                                        QStringLiteral("Resuming session"), QStringLiteral("Starting session")};
    if (opening.contains(stage)) return ConnectStep::open;
    return std::nullopt;
}

ConnectProblem problemOf(const QString &error)
{
    const QString e = error.toLower();
    if (containsAny(e, {"identity was not accepted", "host key", "server key"})) return ConnectProblem::hostKey;
    if (containsAny(e, {"authentication failed", "permission denied", "key not valid", "no authentication"}))
        return ConnectProblem::login;
    if (containsAny(e,
                    {"failed to lookup", "nodename nor servname", "name or service not known", "could not resolve",
                     "no address associated", "temporary failure in name resolution"}))
        return ConnectProblem::notFound;
    if (containsAny(e,
                    {"network is unreachable", "network is down", "not connected to the internet", "no route to host"}))
        return ConnectProblem::network;
    if (e.contains(QLatin1String("mosh-server is not installed"))) return ConnectProblem::moshMissing;
    if (e.contains(QLatin1String("refused"))) return ConnectProblem::refused;
    if (containsAny(e, {"timed out", "timeout"})) return ConnectProblem::timeout;
    return ConnectProblem::other;
}

ConnectStep stoppedAt(const QString &lastStage, ConnectProblem problem)
{
    switch (problem) {
    case ConnectProblem::notFound:
        return ConnectStep::find;
    case ConnectProblem::refused:
    case ConnectProblem::network:
        return ConnectStep::connect;
    case ConnectProblem::hostKey:
        return ConnectStep::verify;
    case ConnectProblem::login:
        return ConnectStep::login;
    case ConnectProblem::moshMissing:
        return ConnectStep::open;
    case ConnectProblem::timeout:
    case ConnectProblem::other:
        break;
    }
    return stepOfStage(lastStage).value_or(ConnectStep::find);
}

bool loginByKey(const QString &error, bool hasKey, bool hasPassword)
{
    if (containsAny(error.toLower(), {"key not valid", "security key", "device key"})) return true;
    return hasKey && !hasPassword;
}

QString connectHelpPath(ConnectProblem problem, const QString &error, ConnectStep step, bool byKey)
{
    const QString e = error.toLower();
    QString slug;
    if (problem == ConnectProblem::hostKey) slug = QStringLiteral("server-key-changed");
    else if (problem == ConnectProblem::login)
        slug = byKey ? QStringLiteral("key-rejected") : QStringLiteral("password-rejected");
    else if (problem == ConnectProblem::moshMissing || containsAny(e, {"mosh", "over udp"}))
        slug = QStringLiteral("mosh");
    else if (problem == ConnectProblem::refused) slug = QStringLiteral("connection-refused");
    else if (problem == ConnectProblem::timeout) slug = QStringLiteral("timed-out");
    else if (problem == ConnectProblem::notFound) slug = QStringLiteral("name-not-found");
    else if (problem == ConnectProblem::network) slug = QStringLiteral("network-unreachable");
    else if (step == ConnectStep::open ||
             (step == ConnectStep::login && containsAny(e, {"lost", "closed", "disconnect", "reset"})))
        slug = QStringLiteral("disconnects-after-login");
    const QString path = QStringLiteral("/docs/troubleshooting/");
    return slug.isEmpty() ? path : path + slug + QLatin1Char('/');
}

QString siteAddress() { return siteSetting(); }

void setSiteAddress(const QString &address) { siteSetting() = address; }

QString helpUrl(const QString &language, const QString &path)
{
    const QString lang = language == QLatin1String("en") ? QString() : QLatin1Char('/') + language;
    return siteAddress() + lang + path;
}

QString serverKeyHelpUrl(const QString &language)
{
    return helpUrl(language, connectHelpPath(ConnectProblem::hostKey, QString(), ConnectStep::verify));
}

} // namespace connect_steps
} // namespace terminal
