#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace product {

// What the app knows at the moment of a ping.
struct UsageFacts {
    bool linked = false;
    QString language; // "fr_CA", "en"…
};

// The opt-in anonymous daily ping: once a UTC day, while allowed, the version, platform, language,
// whether the device is linked and the days since the last ping. Its id is a hash of the day and a
// secret that never leaves the device, so one installation's pings cannot be joined across days.
class UsageSignal final : public QObject {
    Q_OBJECT
public:
    static UsageSignal &shared();
    explicit UsageSignal(QObject *parent = nullptr);

    bool on() const { return _on; }
    bool asked() const { return _asked; }
    bool loaded() const { return _loaded; }
    // A ping is on its way.
    bool busy() const { return _busy; }
    const std::optional<QString> &secret() const { return _secret; }
    const std::optional<qint64> &last() const { return _last; }

    QCoro::Task<void> load();
    QCoro::Task<void> setEnabled(bool value);
    // Keeps the providers and tries a ping now; `resumed` tries again.
    void start(std::function<UsageFacts()> facts, std::function<QString()> serverUrl);
    void resumed();
    // True when a ping was accepted in this call.
    QCoro::Task<bool> maybeSend(UsageFacts facts);

    static QJsonObject bodyFor(qint64 day, const UsageFacts &facts, const QString &platform, const QString &secret,
                               const QString &version);
    // The ping's body in its keys' order.
    static QByteArray bodyBytes(const QJsonObject &body);

    // Seams: the state file, the clock, the poster (status) and the version.
    std::function<QString()> stateFile;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<QCoro::Task<int>(QString, QByteArray)> post;
    std::function<std::optional<QString>()> version;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> save();

    bool _on = false, _asked = false, _loaded = false, _busy = false, _touched = false;
    std::optional<QString> _secret;
    std::optional<qint64> _last;
    std::function<UsageFacts()> _facts;
    std::function<QString()> _serverUrl;
};

} // namespace product
