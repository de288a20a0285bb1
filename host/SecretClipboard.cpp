#include "host/SecretClipboard.h"

#include "app/channels/MethodChannel.h"
#include "host/HostChannel.h"
#include "host/HostTimers.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

namespace host {

SecretClipboard::SecretClipboard(HostTimers &timers, QObject *parent)
    : QObject(parent), _timers(timers), _clipboard(QGuiApplication::clipboard())
{
    connect(_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard) return;
        if (_ours && _clipboard->mimeData() == _ours.data()) return;
        ++_changes;
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &SecretClipboard::clearAtQuit);
}

void SecretClipboard::setUp(channels::BinaryMessenger *messenger)
{
    channels::MethodChannel channel(messenger, QStringLiteral("quorvane/clipboard"));
    QPointer<SecretClipboard> self(this);
    channel.setMethodCallHandler([self](const channels::MethodCall &call, channels::MethodResult result) {
        const QVariantMap map = HostChannel::mapOf(call.arguments);
        const QVariant text = map.value(QStringLiteral("text"));
        if (!self || call.method != QLatin1String("copySecret") || !HostChannel::isString(text))
            return result.notImplemented();
        const QVariant seconds = map.value(QStringLiteral("seconds"));
        const qint64 delay = HostChannel::isInteger(seconds) ? seconds.toLongLong() : kDefaultSeconds;
        self->copySecret(text.toString(), int(std::clamp<qint64>(delay, kMinSeconds, kMaxSeconds)));
        result.success(true);
    });
}

void SecretClipboard::copySecret(const QString &text, int seconds)
{
    auto *data = new QMimeData;
    data->setText(text);
    // KDE's Klipper and clipboard managers that follow it keep no history of such entries.
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    _ours = data;
    _clipboard->setMimeData(data, QClipboard::Clipboard);
    // Our own change counts once, here, whenever the platform reports it.
    const quint64 token = ++_changes;
    _mine = token;
    QPointer<SecretClipboard> self(this);
    _timers.after(std::chrono::seconds(seconds), this, [self, token] {
        if (self) self->expire(token);
    });
}

void SecretClipboard::expire(quint64 token)
{
    if (_changes == token) _clipboard->clear(QClipboard::Clipboard);
    if (_mine && *_mine == token) _mine.reset();
}

void SecretClipboard::clearAtQuit()
{
    if (!_mine) return;
    if (_changes == *_mine) _clipboard->clear(QClipboard::Clipboard);
    _mine.reset();
}

} // namespace host
