#include "app/sessions/ReconnectStatus.h"

#include "app/sessions/SessionClock.h"

namespace app {

QString reconnectStatusText(const Reconnection &r, int64_t nowMs)
{
    if (r.stop) {
        switch (*r.stop) {
        case ReconnectStop::hostKey:
            return QStringLiteral("The server's key is not the one you trusted. Press Reconnect to see it and decide.");
        case ReconnectStop::login:
            return QStringLiteral("This server asks you to sign in. Press Reconnect to do it.");
        case ReconnectStop::sessionGone:
            return QStringLiteral("Session ended on the server.");
        }
        return QString();
    }
    if (r.gaveUp) return QStringLiteral("Could not reconnect. Check the network and try again.");
    if (r.attempting || !r.nextAtMs) return QStringLiteral("Reconnecting...");
    return QStringLiteral("Trying again in %1 s. Nothing you type is sent.").arg(r.secondsLeft(nowMs));
}

QString keepaliveChoiceName(std::optional<int> own, std::optional<int> inherited, int fallback)
{
    const auto label = [](int value) { return value == 0 ? QStringLiteral("Off") : QStringLiteral("%1 s").arg(value); };
    if (!own && inherited) return QStringLiteral("From group: ") + label(*inherited);
    if (own) return label(*own);
    if (fallback < 1) return QStringLiteral("Default (off)");
    return QStringLiteral("Default (%1 s)").arg(fallback);
}

ReconnectStatus::ReconnectStatus(std::weak_ptr<TerminalPane> pane, std::shared_ptr<SessionClock> clock, QWidget *parent)
    : QLabel(parent), _pane(std::move(pane)), _clock(std::move(clock))
{
    setObjectName(QStringLiteral("reconnect-status"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    _tick.setInterval(1000);
    connect(&_tick, &QTimer::timeout, this, &ReconnectStatus::refresh);
    refresh();
}

void ReconnectStatus::refresh()
{
    const auto pane = _pane.lock();
    const Reconnection *r = pane ? pane->reconnection.get() : nullptr;
    setText(r ? reconnectStatusText(*r, _clock->nowMs()) : QString());
    // Ticks only while there is a countdown to move.
    if (r && r->running()) {
        if (!_tick.isActive()) _tick.start();
    } else {
        _tick.stop();
    }
}

} // namespace app
