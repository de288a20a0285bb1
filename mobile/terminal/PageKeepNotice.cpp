#include "mobile/terminal/PageKeepNotice.h"

#include "app/sessions/KeptSessions.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "app/sessions/service/TmuxService.h"
#include "mobile/kit/Haptic.h"
#include "mobile/terminal/TerminalPageTexts.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>

namespace mobile::term {

namespace {

constexpr char32_t kAnchorIcon = 0xf1cd; // anchor
constexpr char32_t kNoTmuxIcon = 0xf064; // Wi-Fi with an exclamation mark
constexpr char32_t kFailedIcon = 0xe002; // warning triangle

using Action = SessionNotice::Action;

SessionNotice notice(QString title, std::optional<QString> body, std::optional<char32_t> icon, QString key, bool warn,
                     std::vector<Action> actions, std::optional<Action> link = std::nullopt)
{
    SessionNotice n;
    n.title = std::move(title);
    n.body = std::move(body);
    n.icon = icon;
    n.key = std::move(key);
    n.warning = warn;
    n.actions = std::move(actions);
    n.link = std::move(link);
    return n;
}

} // namespace

std::optional<SessionNotice> keepNotice(app::KeptSessions &kept, app::TerminalTab &tab, app::TerminalPane &pane)
{
    terminal::TerminalSession &s = pane.session();
    if (s.disposed() || s.state() != terminal::SessionState::connected) return std::nullopt;
    app::SessionAlerts &alerts = kept.alerts();
    app::TmuxService &tmux = kept.tmux();
    const app::AlertTexts &sa = alerts.texts();
    const auto t = [&sa](const char *key, const QHash<QString, QString> &values = {}) {
        return sa.t(QString::fromLatin1(key), values);
    };
    const QString close = PageTexts(sa.language()).t("close");
    const std::shared_ptr<vault::Host> host = pane.host();

    // Every action reaches its pane and tab through guards: a notice acts on nothing else.
    QPointer<QObject> life(&kept.lifetime());
    QPointer<terminal::TerminalSession> session(&s);
    app::KeptSessions *keptAt = &kept;
    app::TerminalTab *tabAt = &tab;
    const auto keepNow = [life, keptAt, tabAt] {
        Haptic::light();
        if (life) keptAt->tmuxTabs().keepInPlace(tabAt);
    };
    const auto onSession = [life, session,
                            keptAt](std::function<void(app::SessionAlerts &, terminal::TerminalSession &)> run) {
        return [life, session, keptAt, run = std::move(run)] {
            if (life && session) run(keptAt->alerts(), *session);
        };
    };
    const auto install = [life, session, keptAt, host] {
        Haptic::light();
        if (life && session && host) keptAt->alerts().installTmux(*session, *host);
    };

    // 2. A keep of this pane is under way.
    if (tmux.keeping(&s))
        return notice(t("keeping"), std::nullopt, std::nullopt, QStringLiteral("keep-moving"), false, {});
    // 3. The tab was just kept.
    if (app::TmuxTab *tmuxTab = kept.tmuxTabs().tmuxTabOf(&tab); tmuxTab && alerts.keptNowOn(tmuxTab))
        return notice(t("keptNowTitle"), t("keptNowBody"), kAnchorIcon, QStringLiteral("keep-done"), false,
                      {{QStringLiteral("keep-done-close"), close,
                        [life, keptAt, tabAt] {
                            if (!life) return;
                            if (app::TmuxTab *at = keptAt->tmuxTabs().tmuxTabOf(tabAt))
                                keptAt->alerts().closeKeptNow(at);
                        },
                        true}});

    const bool canInstall = alerts.installCommand(host.get()).has_value();
    const auto missing = [&](std::vector<Action> actions) {
        return notice(t("tmuxMissingTitle"), canInstall ? t("tmuxInstallBody") : t("tmuxAskAdmin"), kNoTmuxIcon,
                      canInstall ? QStringLiteral("tmux-missing") : QStringLiteral("tmux-ask-admin"), true,
                      std::move(actions));
    };
    const std::optional<app::AgentAsk> ask = alerts.askOn(s);
    // 4. No AI tool waits to start.
    if (!ask) {
        if (alerts.keepFailedOn(s))
            return notice(t("keepFailed"), std::nullopt, kFailedIcon, QStringLiteral("keep-failed"), true,
                          {{QStringLiteral("keep-failed-close"), close,
                            onSession([](auto &a, auto &ss) { a.closeKeepFailed(ss); }), false},
                           {QStringLiteral("keep-failed-retry"), t("tryAgain"),
                            [closeFailed = onSession([](auto &a, auto &ss) { a.closeKeepFailed(ss); }), keepNow] {
                                closeFailed();
                                keepNow();
                            },
                            true}});
        if (alerts.keptBesideOn(s))
            return notice(t("keptBeside"), std::nullopt, kAnchorIcon, QStringLiteral("kept-beside"), false,
                          {{QStringLiteral("kept-beside-close"), close,
                            onSession([](auto &a, auto &ss) { a.closeKeptBeside(ss); }), true}});
        if (alerts.offerOwnTmux(s, host.get()))
            return notice(t("ownTmux"), std::nullopt, kAnchorIcon, QStringLiteral("own-tmux"), false,
                          {{QStringLiteral("own-tmux-close"), close,
                            onSession([](auto &a, auto &ss) { a.closeOwnTmux(ss); }), true}});
        if (host && alerts.offerInstall(s, host.get())) {
            std::vector<Action> actions{{QStringLiteral("tmux-not-now"), t("notNow"),
                                         onSession([host](auto &a, auto &ss) { a.notNow(ss, *host); }), false}};
            if (canInstall) actions.push_back({QStringLiteral("tmux-install"), t("installTmux"), install, true});
            else actions.push_back({QStringLiteral("tmux-retry"), t("tryAgain"), keepNow, true});
            return missing(std::move(actions));
        }
        if (host && alerts.ready(host.get()) && !s.tmuxPane())
            return notice(t("tmuxReady"), t("readyBody"), kAnchorIcon, QStringLiteral("tmux-ready"), false,
                          {{QStringLiteral("tmux-ready-close"), t("notNow"),
                            [life, keptAt, host] {
                                if (life) keptAt->alerts().closeReady(*host);
                            },
                            false},
                           {QStringLiteral("keep-session-open"), t("keepThis"),
                            [life, keptAt, host, keepNow] {
                                if (life) keptAt->alerts().closeReady(*host);
                                keepNow();
                            },
                            true}});
        return std::nullopt;
    }

    // 5. An AI tool waits to start in this session.
    const Action startPlain{QStringLiteral("agent-start-plain"), t("startPlain"),
                            onSession([](auto &a, auto &ss) { a.startPlain(ss); }), false};
    const auto startKeptRun = [closeFailed = onSession([](auto &a, auto &ss) { a.closeKeepFailed(ss); }), keepNow] {
        closeFailed();
        // Keeping the tab starts the held tool in the kept session.
        keepNow();
    };
    const Action startKept{QStringLiteral("agent-start-kept"), t("startKept"), startKeptRun, true};
    if (alerts.keepFailedOn(s))
        return notice(t("keepFailed"), std::nullopt, kFailedIcon, QStringLiteral("keep-failed"), true,
                      {startPlain, {QStringLiteral("keep-failed-retry"), t("tryAgain"), startKeptRun, true}});
    if (alerts.waitsForTmux(s)) {
        if (alerts.installing(host.get())) return std::nullopt;
        if (canInstall) return missing({startPlain, {QStringLiteral("tmux-install"), t("installTmux"), install, true}});
        return missing({startPlain, {QStringLiteral("tmux-retry"), t("tryAgain"), startKeptRun, true}});
    }
    if (host && alerts.ready(host.get()))
        return notice(t("tmuxReady"), t("readyStartBody", {{QStringLiteral("tool"), ask->tool}}), kAnchorIcon,
                      QStringLiteral("tmux-ready"), false, {startPlain, startKept});
    return notice(t("agentAskTitle", {{QStringLiteral("tool"), ask->tool}}), std::nullopt, kAnchorIcon,
                  QStringLiteral("agent-ask"), false, {startPlain, startKept},
                  Action{QStringLiteral("agent-ask-never"), t("askNoMore"), onSession([host](auto &a, auto &ss) {
                             if (host) a.neverAsk(ss, *host);
                         }),
                         false});
}

} // namespace mobile::term
