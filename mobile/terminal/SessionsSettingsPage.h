#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

namespace mobile {

// The settings group "Sessions": whether session alerts are raised, whether a dropped connection
// is reconnected automatically and, in the "more" part, the keep-alive interval of SSH
// connections, with how soon a silent connection shows as dropped (the core's answer for that
// interval). Each choice is stored through DevicePrefs and read by session management when it
// raises alerts, reconnects and opens connections. Built again whenever the device settings change.
class SessionsSettingsPage final : public QWidget {
    Q_OBJECT
public:
    // How many seconds a connection that stops answering takes to show as dropped at a keep-alive
    // interval; none leaves the footer's number out.
    using DeadAfter = std::function<uint64_t(int keepaliveSecs)>;
    SessionsSettingsPage(const QString &language, DeadAfter deadAfter, QWidget *parent = nullptr);

    static QString keepaliveFooter(const QString &language, int seconds, const DeadAfter &deadAfter);

private:
    void rebuildSoon();
    void rebuild();
    QWidget *build();
    void openKeepalive();

    QString _language;
    DeadAfter _deadAfter;
    QWidget *_body = nullptr;
    bool _queued = false;
};

// "Session alerts" with its switch: a value row that does nothing when tapped.
QWidget *sessionAlertsRow(const QString &language);

} // namespace mobile
