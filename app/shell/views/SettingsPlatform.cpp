#include "app/shell/views/SettingsPlatform.h"

#include "data/DevicePrefs.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace shell {

void openInBrowser(const QUrl &url) { QDesktopServices::openUrl(url); }

QString parentPath(const QString &path)
{
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:/?$"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:$"));
    if (driveRoot.match(path).hasMatch()) return QStringLiteral("/");
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString before = slash < 0 ? QString() : path.left(slash);
    if (before.isEmpty()) return QStringLiteral("/");
    if (drive.match(before).hasMatch()) return before + QLatin1Char('/');
    return before;
}

QString lastPathPart(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

bool settingsMoreOpen(const QString &id) { return appdata::DevicePrefs::shared().settingsMore.contains(id); }

QString makerSiteHost() { return QStringLiteral(QV_MAKER_SITE_HOST); }

bool isTrustedDownload(const QUrl &url)
{
    // An update answer comes from the network: only the maker's own download page over TLS may
    // open, never a file, a custom scheme or another site that an altered answer names.
    return url.isValid() && url.scheme() == QLatin1String("https") &&
        url.host().compare(makerSiteHost(), Qt::CaseInsensitive) == 0 && url.userInfo().isEmpty() &&
        (url.port() == -1 || url.port() == 443);
}

} // namespace shell
