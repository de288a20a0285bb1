#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vault {
class Host;
}

namespace app {
class AppLock;
class OpenVault;
class ServerWatch;
} // namespace app

namespace shell {

// Server audits started by hand, a few at a time: each opens connections and waits on its
// server's time-outs, so checking a vault of hundreds of hosts at once would flood the network
// and the core's workers. One queue per open vault, ending with it.
class ServerCheckQueue final : public QObject {
    Q_OBJECT
public:
    static constexpr int kAtOnce = 3;

    static ServerCheckQueue &of(app::ServerWatch &servers);
    explicit ServerCheckQueue(app::ServerWatch &servers);

    // Queues the hosts that are neither waiting nor being checked.
    void check(const std::vector<std::shared_ptr<vault::Host>> &hosts);
    bool busy() const { return _running > 0 || !_waiting.empty(); }
    int running() const { return _running; }

Q_SIGNALS:
    void changed();

private:
    void next();

    app::ServerWatch &_servers;
    std::deque<std::shared_ptr<vault::Host>> _waiting;
    int _running = 0;
};

// The hosts whose servers the checks audit: SSH hosts with an address, in list order.
std::vector<std::shared_ptr<vault::Host>> auditCandidates(const app::OpenVault &vault);

// What the Security page reads: the vault's hosts and its servers' audits.
using SecurityServices = app::Uses<app::OpenVault, app::ServerWatch>;

// The server checks of the Security page: the footer sums the audits' findings, the button
// checks every candidate, and repeated sign-ins are a row away.
class SecurityChecksSection final : public QWidget {
    Q_OBJECT
public:
    SecurityChecksSection(SecurityServices services, const QString &language, QWidget *parent = nullptr);
    // The footer as shown (empty when no audit exists) and whether it is in the danger colour.
    static std::pair<QString, bool> footerOf(SecurityServices services, const QString &language);

private:
    static std::pair<QString, bool> footerOf(const app::OpenVault &vault, app::ServerWatch &servers,
                                             const QString &language);
    void rebuild();

    app::OpenVault &_vault;
    app::ServerWatch &_servers;
    QString _language;
    QWidget *_body = nullptr;
};

// The section of the keys of people the user sends copies to (the sending area's), left out while
// unfilled, while sending is not possible (no account) or while it makes none.
class SendKeysSection {
public:
    virtual ~SendKeysSection() = default;
    virtual bool offered(SecurityServices services) = 0;
    virtual QWidget *make(SecurityServices services, const QString &language) = 0;
};
kit::ExtensionPoint<SendKeysSection> &sendKeysSection();

// The Security group: the app lock (while the app has one), the server checks, the
// leaked-password check and, where sending is possible, a fold-out row over the keys of the
// people the user sends copies to. It is built again when the device settings change (the row
// folds or opens there).
class SecuritySettingsPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kMoreId = "security";

    SecuritySettingsPage(SecurityServices services, app::AppLock *lock, const QString &language,
                         QWidget *parent = nullptr);

private:
    void rebuild();

    SecurityServices _services;
    QPointer<app::AppLock> _lock;
    QString _language;
    QWidget *_page = nullptr;
};

} // namespace shell
