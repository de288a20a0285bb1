#pragma once

#include <QString>
#include <QStringList>

namespace sharing {

// Where a link from outside goes: an SSH link (or quorvane://connect), the account settings, a
// join link, or nowhere.
enum class LinkRoute { none, ssh, account, join };

// The web site's own hosts, whose https links are the app's (the host program takes the same).
QStringList siteHosts();
LinkRoute routeOf(const QString &link);

} // namespace sharing
