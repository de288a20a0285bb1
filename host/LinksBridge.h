#pragma once

#include "host/HostChannel.h"

#include <QObject>
#include <QStringList>

#include <optional>

namespace host {

// Serves "quorvane/links": links the desktop opens with the program (the .desktop file's
// x-scheme-handler/ssh and x-scheme-handler/quorvane, passed on the command line, also to a
// later start that hands them to the running one) wait in a queue until the app takes them;
// and whether the program is the desktop's default for ssh links, through xdg-mime.
class LinksBridge final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDesktopFile = "quorvane.desktop";
    // The product's web site, whose https links are the app's own too.
    static constexpr const char *kWebHost = "quorvane.com";

    explicit LinksBridge(QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);
    // Queues a link the program takes (quorvane:, ssh:, or https: on the web site) and offers it
    // to the app; anything else is ignored. Answers whether the link was taken.
    bool deliver(const QString &link);
    static bool accepts(const QString &link);
    const QStringList &pending() const { return _pending; }

    // Why the program cannot make itself a default or a login item, in the user's language:
    // it runs from a read-only place (a mounted image); nothing when it is installed.
    static std::optional<QString> notInstalledMessage();
    static QString notInstalledText(const QString &language);

private:
    QStringList _pending;
    std::optional<HostChannel> _channel;
};

} // namespace host
