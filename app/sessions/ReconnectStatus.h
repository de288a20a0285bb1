#pragma once

#include "app/sessions/Tabs.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <optional>

namespace app {

class SessionClock;

// One line about a pane's reconnection, in that language: why it stopped, that it gave up, or
// when it tries next.
QString reconnectStatusText(const Reconnection &reconnection, int64_t nowMs, const QString &language);

// The label of a host's or group's keep-alive choice in that language; the fallback is this
// device's setting.
QString keepaliveChoiceName(const QString &language, std::optional<int> own, std::optional<int> inherited,
                            int fallback);

// The closed banner's status line (key "reconnect-status"): redrawn every second while the
// reconnection runs, so the countdown moves.
class ReconnectStatus final : public QLabel {
    Q_OBJECT

public:
    ReconnectStatus(std::weak_ptr<TerminalPane> pane, std::shared_ptr<SessionClock> clock, QWidget *parent = nullptr);
    void refresh();

private:
    std::weak_ptr<TerminalPane> _pane;
    std::shared_ptr<SessionClock> _clock;
    QTimer _tick;
};

} // namespace app
