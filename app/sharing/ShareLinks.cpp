#include "app/sharing/ShareLinks.h"

#include <QUrl>

namespace sharing {
namespace {

constexpr const char *kSiteHost = "quorvane.com";

} // namespace

QStringList siteHosts()
{
    const QString site = QString::fromLatin1(kSiteHost);
    return {site, QStringLiteral("www.") + site};
}

LinkRoute routeOf(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return LinkRoute::none;
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    if (scheme == QLatin1String("ssh") || (scheme == QLatin1String("quorvane") && host == QLatin1String("connect")))
        return LinkRoute::ssh;
    if (scheme == QLatin1String("https") && siteHosts().contains(host)) {
        if (url.path().startsWith(QLatin1String("/account"))) return LinkRoute::account;
        if (url.path().startsWith(QLatin1String("/join"))) return LinkRoute::join;
        return LinkRoute::none;
    }
    if (scheme == QLatin1String("quorvane") && host == QLatin1String("join")) return LinkRoute::join;
    return LinkRoute::none;
}

} // namespace sharing
