#include "app/sessions/views/KeepNotice.h"

#include "app/kit/T.h"
#include "app/kit/ThemeFollow.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace app {

KeepNotice::KeepNotice(SessionAlerts &alerts, TmuxService *tmux, std::shared_ptr<terminal::TerminalSession> session,
                       std::shared_ptr<vault::Host> host, QWidget *parent)
    : QFrame(parent), _alerts(alerts), _tmux(tmux), _session(std::move(session)), _host(std::move(host))
{
    setObjectName(QStringLiteral("keep-notice"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("keep-notice-text"));
    _text->setWordWrap(true);
    _text->setFont(kit::T::font(13));
    row->addWidget(_text, 1);
    _buttons = new QHBoxLayout;
    _buttons->setSpacing(6);
    row->addLayout(_buttons);
    connect(&_alerts, &SessionAlerts::changed, this, &KeepNotice::rebuild);
    if (_tmux) connect(_tmux, &TmuxService::changed, this, &KeepNotice::rebuild);
    rebuild();
}

void KeepNotice::setTab(TmuxTab *tab)
{
    _tab = tab;
    rebuild();
}

QString KeepNotice::text() const { return isHidden() ? QString() : _text->text(); }

std::vector<QString> KeepNotice::buttons() const
{
    std::vector<QString> out;
    for (int i = 0; i < _buttons->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(_buttons->itemAt(i)->widget())) out.push_back(b->text());
    return out;
}

void KeepNotice::setNotice(const QString &text, std::vector<Action> actions, bool busy)
{
    kit::followStyleSheet(this, [] {
        const bool light = kit::T::isLight();
        return QStringLiteral("QFrame#keep-notice { background: %1; border: 1px solid %2; border-radius: 8px; }"
                              "QLabel { color: %3; background: transparent; }"
                              "QPushButton { color: %3; background: transparent; border: 1px solid %2;"
                              " border-radius: 5px; padding: 3px 10px; }"
                              "QPushButton[primary=\"true\"] { color: %4; background: %5; border-color: %5; }")
            .arg(light ? QStringLiteral("#fbf7ee") : QStringLiteral("#2a2620"), kit::T::line().name(),
                 kit::T::text().name(), light ? QStringLiteral("#ffffff") : QStringLiteral("#1b1b1f"),
                 kit::T::amber().name());
    });
    while (QLayoutItem *item = _buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _text->setText(busy ? QStringLiteral("⏳  ") + text : text);
    for (const Action &a : actions) {
        auto *button = new QPushButton(a.label, this);
        button->setObjectName(a.key);
        button->setProperty("primary", a.primary);
        button->setFont(kit::T::font(12, 500));
        connect(button, &QPushButton::clicked, this, [run = a.run] { run(); });
        _buttons->addWidget(button);
    }
    setVisible(true);
}

void KeepNotice::rebuild()
{
    const AlertTexts &sa = _alerts.texts();
    auto t = [&](const char *key, const QHash<QString, QString> &values = {}) {
        return sa.t(QString::fromLatin1(key), values);
    };
    terminal::TerminalSession &s = *_session;
    const vault::Host *host = _host.get();
    const auto ask = _alerts.askOn(s);
    const bool beingKept = _tmux && _tmux->keeping(&s);
    const bool waits = _alerts.waitsForTmux(s);
    const auto install = _alerts.installCommand(host);
    auto startPlain = Action{QStringLiteral("keep-start-plain"), t("startPlain"),
                             [this] { _alerts.startPlain(*_session); }};
    auto startKept = Action{QStringLiteral("keep-start-kept"), t("startKept"),
                            [this] {
                                if (keepTab) keepTab();
                            },
                            true};
    auto close = [&](const QString &key, std::function<void()> run) {
        return Action{key, QStringLiteral("Close"), std::move(run)};
    };
    if (ask && !beingKept && _alerts.keepFailedOn(s)) {
        setNotice(t("keepFailed"), {startPlain, Action{QStringLiteral("keep-try-again"), t("tryAgain"), [this] {
                                                           _alerts.closeKeepFailed(*_session);
                                                           if (keepTab) keepTab();
                                                       }}});
    } else if (ask && !waits && _alerts.ready(host)) {
        setNotice(t("tmuxReady") + QLatin1Char(' ') + t("readyStartBody", {{QStringLiteral("tool"), ask->tool}}),
                  {startPlain, startKept});
    } else if (ask && !waits) {
        setNotice(t("agentAskTitle", {{QStringLiteral("tool"), ask->tool}}),
                  {startPlain, startKept, Action{QStringLiteral("keep-never-ask"), t("askNoMore"), [this] {
                                                     if (_host) _alerts.neverAsk(*_session, *_host);
                                                 }}});
    } else if (ask && waits && !_alerts.installing(host)) {
        std::vector<Action> actions{startPlain};
        if (install)
            actions.push_back({QStringLiteral("keep-install-tmux"), t("installTmux"),
                               [this] {
                                   if (_host) _alerts.installTmux(*_session, *_host);
                               },
                               true});
        else
            actions.push_back({QStringLiteral("keep-try-again"), t("tryAgain"), [this] {
                                   _alerts.closeKeepFailed(*_session);
                                   if (keepTab) keepTab();
                               }});
        setNotice(t("tmuxMissingTitle") + QStringLiteral(". ") + (install ? t("tmuxInstallBody") : t("tmuxAskAdmin")),
                  actions);
    } else if (!ask && _alerts.offerInstall(s, host)) {
        std::vector<Action> actions;
        if (install)
            actions.push_back({QStringLiteral("keep-install-tmux"), t("installTmux"),
                               [this] {
                                   if (_host) _alerts.installTmux(*_session, *_host);
                               },
                               true});
        else
            actions.push_back({QStringLiteral("keep-try-again"), t("tryAgain"), [this] {
                                   if (keepTab) keepTab();
                               }});
        actions.push_back({QStringLiteral("keep-not-now"), t("notNow"), [this] {
                               if (_host) _alerts.notNow(*_session, *_host);
                           }});
        setNotice(install ? t("tmuxNeeded") : t("tmuxMissingTitle") + QStringLiteral(". ") + t("tmuxAskAdmin"),
                  actions);
    } else if (!ask && _alerts.ready(host) && !s.tmuxPane()) {
        setNotice(t("tmuxReady"), {close(QStringLiteral("keep-close-ready"), [this] {
                      if (_host) _alerts.closeReady(*_host);
                  })});
    } else if (_alerts.offerOwnTmux(s, host)) {
        setNotice(t("ownTmux"), {close(QStringLiteral("keep-close-own"), [this] { _alerts.closeOwnTmux(*_session); })});
    } else if (beingKept) {
        setNotice(t("keeping"), {}, true);
    } else if (!ask && _alerts.keepFailedOn(s)) {
        setNotice(t("keepFailed"),
                  {Action{QStringLiteral("keep-try-again"), t("tryAgain"),
                          [this] {
                              _alerts.closeKeepFailed(*_session);
                              if (keepTab) keepTab();
                          }},
                   close(QStringLiteral("keep-close-failed"), [this] { _alerts.closeKeepFailed(*_session); })});
    } else if (_tab && _alerts.keptNowOn(_tab)) {
        setNotice(t("keptNowTitle") + QStringLiteral(". ") + t("keptNowBody"),
                  {close(QStringLiteral("keep-close-kept"), [this] { _alerts.closeKeptNow(_tab); })});
    } else if (_alerts.keptBesideOn(s)) {
        setNotice(t("keptBeside"),
                  {close(QStringLiteral("keep-close-beside"), [this] { _alerts.closeKeptBeside(*_session); })});
    } else {
        hide();
    }
}

} // namespace app
