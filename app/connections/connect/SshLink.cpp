#include "app/connections/connect/SshLink.h"

#include "core_api/wire/HostPort.h"
#include "data/HostName.h"
#include "data/vault/Host.h"

#include <QRegularExpression>
#include <QUrl>

namespace connections {

namespace {

bool plainUser(const QString &user)
{
    for (const QChar c : user) {
        const auto category = c.category();
        if (c.isSpace() || category == QChar::Other_Control || category == QChar::Other_Format) return false;
    }
    return true;
}

} // namespace

std::optional<SshLink> SshLink::parse(const QString &input)
{
    const QString text = input.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("quorvane") && url.host() == QLatin1String("connect")) {
        if (url.hasQuery() || url.hasFragment()) return std::nullopt;
        const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString first = segments.isEmpty() ? QString() : QUrl::fromPercentEncoding(segments.first().toUtf8());
        return parse(QStringLiteral("ssh://") + first);
    }
    if (scheme != QLatin1String("ssh")) return std::nullopt;
    if (url.hasQuery() || url.hasFragment()) return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return std::nullopt;

    // The authority as written: after "://", up to the first "/", "?" or "#".
    const qsizetype start = text.indexOf(QStringLiteral("://"));
    if (start < 0) return std::nullopt;
    QString authority = text.mid(start + 3);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0) authority.truncate(end);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    const QString rawUser = at >= 0 ? authority.left(at) : QString();
    // A password in a link is refused, also where the colon stands among the parameters.
    if (rawUser.contains(QLatin1Char(':'))) return std::nullopt;
    const QString user = QUrl::fromPercentEncoding(rawUser.section(QLatin1Char(';'), 0, 0).toUtf8());
    if (!plainUser(user)) return std::nullopt;

    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty()) return std::nullopt;
    if (!appdata::isLinkHostName(host) && !(host.contains(QLatin1Char(':')) && wire::isIpv6Address(host.toStdString())))
        return std::nullopt;

    // The port as the authority writes it: an empty one, 0 or one above 65535 is refused.
    const auto split = appdata::splitHostPort(at >= 0 ? authority.mid(at + 1) : authority);
    if (!split) return std::nullopt;
    return SshLink{host, user, split->port};
}

QString SshLink::display() const
{
    QString text = user.isEmpty() ? QString() : user + QLatin1Char('@');
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (port && *port != 22) text += QLatin1Char(':') + QString::number(*port);
    return text;
}

QString SshLink::url() const
{
    QString text = QStringLiteral("ssh://");
    if (!user.isEmpty()) text += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    text += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    if (port) text += QLatin1Char(':') + QString::number(*port);
    return text;
}

std::shared_ptr<vault::Host> SshLink::savedIn(const std::vector<std::shared_ptr<vault::Host>> &hosts,
                                              const std::function<std::optional<QString>(const vault::Host &)> &userOf,
                                              const std::function<int(const vault::Host &)> &portOf) const
{
    const int wanted = port.value_or(22);
    for (const auto &candidate : hosts) {
        if (!candidate || !candidate->isSsh()) continue;
        if (candidate->address.trimmed().compare(host, Qt::CaseInsensitive) != 0) continue;
        if (portOf(*candidate) != wanted) continue;
        if (!user.isEmpty() && userOf(*candidate).value_or(QString()) != user) continue;
        return candidate;
    }
    return nullptr;
}

} // namespace connections
