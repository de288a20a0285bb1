#pragma once

#include "app/sessions/Notifier.h"
#include "app/sessions/SshHops.h"
#include "core_api/wire/records/ProtectRecords.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace vault {
class Host;
}

namespace app {

// A security audit of a host's server: running, then its result or the error's text.
struct HostAudit {
    bool running = false;
    std::optional<wire::ServerAudit> result;
    QString error;
    // Findings of this severity (2 serious, 1 to review); 0 without a result.
    int count(int severity) const
    {
        if (!result) return 0;
        return int(std::count_if(result->items.begin(), result->items.end(),
                                 [&](const wire::AuditItem &item) { return int(item.severity) == severity; }));
    }
};

// What the open vault's controller (which implements it) keeps per server it reaches: the logins
// held while the app is locked and the security audits of servers. auditsNotifier() changes when
// an audit starts or ends, and after any change the controller cannot narrow down.
class ServerWatch {
public:
    virtual const QString &language() const = 0;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    // By host id, while the app is locked.
    virtual const QHash<QString, HeldLogin> &heldLogins() const = 0;
    // Ids of the hosts with a pane in some tab.
    virtual QSet<QString> hostsInUse() const = 0;
    // Audits the host's server (address and port); the newest audit per host id is kept.
    virtual QCoro::Task<void> checkServer(std::shared_ptr<vault::Host> host) = 0;
    virtual const QHash<QString, HostAudit> &audits() const = 0;

    Notifier &auditsNotifier() { return _auditsNotifier; }

protected:
    ServerWatch() = default;
    ~ServerWatch() = default;
    ServerWatch(const ServerWatch &) = delete;
    ServerWatch &operator=(const ServerWatch &) = delete;

    Notifier _auditsNotifier;
};

} // namespace app
