#pragma once

#include "host/Appcast.h"
#include "host/HostChannel.h"

#include <QObject>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace host {

// Serves "quorvane/updates". The program is installed and updated by the system's package
// manager (apt), so the host never downloads or installs anything: a check reads the signed
// appcast feed, verifies it (Ed25519, libsodium) before reading anything in it, and tells the
// app with "ready" which newer version the package manager will bring.
class UpdatesBridge final : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kDefaultFeed = "https://quorvane.com/appcast.xml";

    UpdatesBridge(QByteArray publicKey, QString currentVersion, QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);
    // The feed to read: QUORVANE_UPDATE_FEED when it names a loopback host, else the default.
    static QUrl feedUrl(const QString &variable, const QUrl &configured);
    void check();
    // While automatic checks are on: one a minute after start, then one a day.
    void scheduleChecks();
    const QString &lastError() const { return _lastError; }

Q_SIGNALS:
    void checked();

private:
    void feedArrived(const QByteArray &feed);

    QByteArray _publicKey;
    QString _currentVersion;
    QNetworkAccessManager *_network;
    std::optional<HostChannel> _channel;
    std::optional<QString> _waitingVersion;
    QString _lastError;
    bool _checking = false;
};

} // namespace host
