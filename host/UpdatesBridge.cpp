#include "host/UpdatesBridge.h"

#include "app/channels/MethodChannel.h"
#include "host/HostStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QVariantMap>

#include <memory>

namespace host {

namespace {
constexpr char kAutomaticKey[] = "UpdatesAutomatic";
// A feed is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;
constexpr int kTimeoutMs = 30000;

bool automatic()
{
    const QVariant stored = HostStore::settings()->value(kAutomaticKey);
    return !stored.isValid() || stored.toString() != QLatin1String("false");
}
} // namespace

UpdatesBridge::UpdatesBridge(QByteArray publicKey, QString currentVersion, QObject *parent)
    : QObject(parent), _publicKey(std::move(publicKey)), _currentVersion(std::move(currentVersion)),
      _network(new QNetworkAccessManager(this))
{ }

QUrl UpdatesBridge::feedUrl(const QString &variable, const QUrl &configured)
{
    if (variable.isEmpty()) return configured;
    const QUrl url(variable, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return configured;
    if (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost")) return url;
    return configured;
}

void UpdatesBridge::setUp(channels::BinaryMessenger *messenger)
{
    _channel.emplace(messenger, QStringLiteral("quorvane/updates"));
    QPointer<UpdatesBridge> self(this);
    channels::MethodChannel(messenger, _channel->name())
        .setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
            const QString &method = call.method;
            if (!self) return method == QLatin1String("check") ? result.success(false) : result.success();
            if (method == QLatin1String("check")) {
                self->check();
                return result.success(true);
            }
            // A check the user asked for answers once it is done: the version waiting, or what
            // went wrong, so that the app can say so.
            if (method == QLatin1String("checkNow")) {
                auto once = std::make_shared<QMetaObject::Connection>();
                *once = connect(self, &UpdatesBridge::checked, self, [self, once, result] {
                    disconnect(*once);
                    QVariantMap outcome;
                    outcome.insert(QStringLiteral("error"), self->_lastError);
                    if (self->_waitingVersion) outcome.insert(QStringLiteral("ready"), *self->_waitingVersion);
                    result.success(outcome);
                });
                self->check();
                return;
            }
            if (method == QLatin1String("automatic")) return result.success(automatic());
            if (method == QLatin1String("setAutomatic")) {
                const bool on = !HostChannel::isBool(call.arguments) || call.arguments.toBool();
                HostStore::settings()->setValue(kAutomaticKey, on);
                return result.success(automatic());
            }
            if (method == QLatin1String("waiting"))
                return result.success(self->_waitingVersion ? QVariant(*self->_waitingVersion) : QVariant());
            // The package manager installs; a running program has nothing to restart into.
            if (method == QLatin1String("restartNow")) return result.success();
            result.notImplemented();
        });
}

void UpdatesBridge::scheduleChecks()
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (automatic()) check();
        timer->start(std::chrono::hours(24));
    });
    timer->start(std::chrono::minutes(1));
}

void UpdatesBridge::check()
{
    if (_checking) return;
    // A build without the feed's key could not trust any answer: nothing is fetched.
    if (_publicKey.size() != 32) {
        _lastError = QStringLiteral("no update key is configured in this build");
        Q_EMIT checked();
        return;
    }
    _checking = true;
    const QUrl url = feedUrl(qEnvironmentVariable("QUORVANE_UPDATE_FEED"), QUrl(QString::fromLatin1(kDefaultFeed)));
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = _network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        _checking = false;
        if (reply->error() != QNetworkReply::NoError) {
            _lastError = QStringLiteral("the update feed could not be read: ") + reply->errorString();
        } else {
            feedArrived(reply->readAll());
        }
        Q_EMIT checked();
    });
}

void UpdatesBridge::feedArrived(const QByteArray &feed)
{
    QString error;
    const auto update = Appcast::newest(feed, _publicKey, _currentVersion, &error);
    _lastError = error;
    if (!update) return;
    _waitingVersion = update->displayVersion + QStringLiteral(" (") + update->version + QLatin1Char(')');
    if (_channel) _channel->send(QStringLiteral("ready"), *_waitingVersion);
}

} // namespace host
