#pragma once

#include "data/vault/ProxySetting.h"
#include "data/vault/SshSettings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace forms {

// The one-line text of a proxy: "Direct connection" for none, else the kind's name with the
// trimmed address and the port (the kind's default when the proxy has none), when there is an
// address.
QString proxySummary(const QString &language, const std::optional<vault::ProxySetting> &proxy);

// The proxy through which the first server of a connection is reached: the group chain's, a
// direct connection, SOCKS5 or HTTP CONNECT, with address, port, user, password and, for
// SOCKS5, name look-up on the proxy. Every pick and edit writes into `settings.proxy` at once
// and calls `changed`. The control re-lays itself out when the kind changes; typing keeps the
// focused field.
class ProxyFields final : public QWidget {
    Q_OBJECT

public:
    ProxyFields(const QString &language, vault::SshSettings &settings, std::optional<vault::ProxySetting> inherited,
                const QString &keyPrefix, std::function<void()> changed, QWidget *parent = nullptr);

private:
    void rebuild();
    void pickKind(const QVariant &value);
    void refreshErrors();

    QString _language;
    vault::SshSettings &_settings;
    std::optional<vault::ProxySetting> _inherited;
    QString _prefix;
    std::function<void()> _changed;
    QVBoxLayout *_column;
};

// The proxy fields as the forms place them, keyed "proxy-" and the entry's id.
ProxyFields *proxyFields(const QString &language, vault::SshSettings &settings,
                         const std::optional<vault::ProxySetting> &inherited, const QString &keyPrefix,
                         const QString &entryId, std::function<void()> changed, QWidget *parent = nullptr);

} // namespace forms
