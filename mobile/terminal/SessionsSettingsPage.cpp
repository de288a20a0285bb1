#include "mobile/terminal/SessionsSettingsPage.h"

#include "app/shell/views/SettingsGroupPage.h"
#include "data/DevicePrefs.h"
#include "mobile/kit/OptionsPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/Section.h"
#include "mobile/kit/ValueRow.h"
#include "mobile/kit/Ws.h"
#include "mobile/terminal/TermSettingsTexts.h"

#include <QTimer>
#include <QVBoxLayout>

namespace mobile {

namespace {

constexpr int kDefaultKeepalive = 15;
const QString kSessionsMoreId = QStringLiteral("sessions");

appdata::DevicePrefs &devicePrefs() { return appdata::DevicePrefs::shared(); }

QString keepaliveValue(const TermSettingsTexts &t, int seconds)
{
    return seconds > 0 ? t.t(QStringLiteral("keepaliveSecs"), {{QStringLiteral("n"), QString::number(seconds)}})
                       : t.t(QStringLiteral("keepaliveOff"));
}

} // namespace

QWidget *sessionAlertsRow(const QString &language)
{
    const TermSettingsTexts t(language);
    // The row carries the key "settings-session-alerts", its switch that key with "-switch".
    return new shell::SwitchSettingRow(
        t.t(QStringLiteral("alerts")), devicePrefs().sessionAlerts,
        [](bool on) { devicePrefs().change([on](appdata::DevicePrefs &p) { p.sessionAlerts = on; }); },
        {t.t(QStringLiteral("alertsNote")), QString(), QStringLiteral("settings-session-alerts")});
}

QString SessionsSettingsPage::keepaliveFooter(const QString &language, int seconds, const DeadAfter &deadAfter)
{
    const TermSettingsTexts t(language);
    if (seconds <= 0) return t.t(QStringLiteral("keepaliveOffFooter"));
    if (!deadAfter) return {};
    return t.t(QStringLiteral("keepaliveFooter"), {{QStringLiteral("n"), QString::number(deadAfter(seconds))}});
}

SessionsSettingsPage::SessionsSettingsPage(const QString &language, DeadAfter deadAfter, QWidget *parent)
    : QWidget(parent), _language(language), _deadAfter(std::move(deadAfter))
{
    setObjectName(QStringLiteral("settings-sessions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    connect(&devicePrefs(), &appdata::DevicePrefs::changed, this, [this] { rebuildSoon(); });
}

void SessionsSettingsPage::rebuildSoon()
{
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        _queued = false;
        rebuild();
    });
}

void SessionsSettingsPage::rebuild()
{
    QWidget *old = _body;
    _body = build();
    layout()->addWidget(_body);
    _body->show();
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QWidget *SessionsSettingsPage::build()
{
    const TermSettingsTexts t(_language);
    const appdata::DevicePrefs &p = devicePrefs();
    std::vector<QWidget *> sections;
    auto *alerts = new Section({sessionAlertsRow(_language)}, {});
    alerts->setObjectName(QStringLiteral("settings-alerts-section"));
    sections.push_back(alerts);

    auto *reconnect = new shell::SwitchSettingRow(
        t.t(QStringLiteral("autoReconnect")), p.autoReconnect,
        [](bool on) { devicePrefs().change([on](appdata::DevicePrefs &d) { d.autoReconnect = on; }); },
        {QString(), t.t(QStringLiteral("autoReconnectInfo")), QStringLiteral("settings-auto-reconnect")});
    auto *connection = new Section({reconnect}, {.header = t.t(QStringLiteral("connection"))});
    connection->setObjectName(QStringLiteral("settings-connection-section"));
    sections.push_back(connection);

    QStringList changed;
    if (p.keepaliveSecs != kDefaultKeepalive) changed << t.t(QStringLiteral("keepalive"));
    auto *more = new shell::SettingsMoreSection(kSessionsMoreId, t.t(QStringLiteral("keepalive")), changed);
    sections.push_back(more);
    if (more->isOpen()) {
        ValueRow::Options options;
        options.value = keepaliveValue(t, p.keepaliveSecs);
        options.key = QStringLiteral("settings-keepalive");
        QPointer<SessionsSettingsPage> self(this);
        options.onTap = [self] {
            if (self) self->openKeepalive();
        };
        auto *keepalive = new Section({new ValueRow(t.t(QStringLiteral("keepalive")), options)},
                                      {.footer = keepaliveFooter(_language, p.keepaliveSecs, _deadAfter)});
        keepalive->setObjectName(QStringLiteral("settings-keepalive-section"));
        sections.push_back(keepalive);
    }
    return new shell::SettingsGroupPage(t.t(QStringLiteral("sessions")), sections, _language, this);
}

void SessionsSettingsPage::openKeepalive()
{
    PhoneNavigator *navigator = PhoneNavigator::of(this);
    if (!navigator) return;
    const TermSettingsTexts t(_language);
    std::vector<Option> options;
    for (int seconds : {0, 15, 30, 60, 120})
        options.push_back(
            {seconds, keepaliveValue(t, seconds), nullptr, QStringLiteral("keepalive-") + QString::number(seconds)});
    navigator->push(new OptionsPage(
        t.t(QStringLiteral("keepalive")), devicePrefs().keepaliveSecs, std::move(options),
        [](const QVariant &value) { devicePrefs().setKeepalive(value.toInt()); }, t.t(QStringLiteral("sessionsBack"))));
}

} // namespace mobile
