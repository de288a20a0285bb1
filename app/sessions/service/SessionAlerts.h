#pragma once

#include "app/diagnostics/service/LocalNotify.h"
#include "app/sessions/service/AlertTexts.h"
#include "core_api/wire/records/AlertsRecords.h"
#include "core_api/wire/records/ShellRecords.h"
#include "terminal/agent/AgentState.h"

#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace app {

struct TmuxTab;
class TmuxService;

using AgentState = terminal::AgentState;

using diagnostics::AppNotice;

// An agent command held at Return while the pane asks whether to start it kept.
struct AgentAsk {
    QString tool, command;
    bool keep = false;
};

// Session alerts of one open vault: notifications about sessions that are not in front (a long
// command ended, an agent finished, failed or waits, a program's own notification), answering a
// waiting agent, focus reports, and the keep-session offers and tmux notices.
class SessionAlerts final : public QObject {
    Q_OBJECT

public:
    // The controller's side: what is in front, names, notifications, settings.
    struct Hooks {
        std::function<bool(const terminal::TerminalSession &)> inFront;
        std::function<QString(const terminal::TerminalSession &, const vault::Host *)> name;
        std::function<void(const AppNotice &)> showNotice;
        std::function<void(const QString &id)> clearNotice;
        std::function<void()> clearAll;
        std::function<bool()> alertsOn; // the device setting, on by default
        std::function<bool()> lockDue;  // the app lock is due: no answers
        std::function<bool(const vault::Host &)> production;
        std::function<QCoro::Task<bool>(QString title, QString text, QStringList lines, QString accept)> confirm;
        std::function<void(terminal::TerminalSession &)> openSession;
        std::function<bool(const vault::Host &)> agentAskOff;
        std::function<void(const vault::Host &)> setAgentAskOff;
        std::function<bool(const vault::Host &)> hintShown;
        std::function<void(const vault::Host &)> setHintShown;
        // Opens the host in an ordinary tab that types `command` once connected (not run).
        std::function<void(const vault::Host &, const QString &command)> connectPlainThenType;
        // Whether tmux is on the server (run on a connection of its own, no dialogs).
        std::function<QCoro::Task<bool>(const vault::Host &)> hasTmux;
        // Asks the system once for notification permission, registering the answer actions'
        // titles ("Yes", "No" in the app's language).
        std::function<void(const QString &yes, const QString &no)> askNotices;
    };

    explicit SessionAlerts(Hooks hooks, QString language = QStringLiteral("en"), QObject *parent = nullptr);
    ~SessionAlerts() override;

    // Replaceable reaches into the core and the session.
    std::function<std::optional<wire::AgentScreenInfo>(terminal::TerminalSession &)> readScreen;
    std::function<void(terminal::TerminalSession &, const QByteArray &)> send;
    std::function<QStringList(terminal::TerminalSession &)> rowsOf;
    std::function<QString(terminal::TerminalSession &)> typedOf;
    std::function<std::optional<wire::ShellCommand>(terminal::TerminalSession &)> lastCommandOf;
    std::function<bool(terminal::TerminalSession &)> runsTmux;
    // Keeps in place the tab whose only pane shows this session; true when a keep started. Set
    // by the controller, which holds the tabs.
    std::function<bool(uint64_t sessionId)> keepTabOf;

    // Paces (a seam for tests).
    std::chrono::milliseconds readEvery{2000}, readInFront{5000}, turnSettle{600}, backSettle{1500}, noticeGap{2000},
        installEvery{10000}, keptStartEvery{150};
    static constexpr std::chrono::seconds longCommand{30};

    void setTmux(TmuxService *tmux) { _tmux = tmux; }
    const AlertTexts &texts() const { return _texts; }
    // The app's language changed: texts from now on are in it.
    void setLanguage(const QString &language);
    bool askedNotices() const { return _askedNotices; }
    bool on() const;
    bool reads() const { return !_left; }

    void attach(terminal::TerminalSession &session, std::shared_ptr<vault::Host> host);
    void read(terminal::TerminalSession &session);
    QCoro::Task<bool> answer(terminal::TerminalSession &session, bool yes, QString mark);
    // Sends the bytes of the waiting agent's choice with this label (the agents hub's pick).
    QCoro::Task<bool> choose(terminal::TerminalSession &session, QString label, QString mark);
    // Brings the session's tab (and window) to the front.
    void openSession(terminal::TerminalSession &session)
    {
        if (_hooks.openSession) _hooks.openSession(session);
    }
    void onAction(const QString &id, const QString &action);
    void commandEnded(terminal::TerminalSession &session, const vault::Host *host, std::optional<QString> command,
                      std::optional<int> exitCode, std::chrono::milliseconds duration);
    void programNotice(terminal::TerminalSession &session, const vault::Host *host, const QString &title,
                       const QString &body);
    void reportFocus();
    bool commandRuns(terminal::TerminalSession &session) const;
    QCoro::Task<void> vaultLeft();
    static QString markOf(const AgentState &state);
    static std::optional<AgentState> agentStateOf(const terminal::TerminalSession &session);

    // Keep offers and tmux notices.
    bool holdReturn(terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host, int panesInTab,
                    const QString &line);
    void keepStarted(terminal::TerminalSession &session);
    void keepFailed(terminal::TerminalSession &session);
    void keptBeside(terminal::TerminalSession &session);
    void keptNow(TmuxTab *tab);
    void keptStart(terminal::TerminalSession &oldSession, terminal::TerminalSession &newSession);
    void keptLost(terminal::TerminalSession &session);
    void keptBack(terminal::TerminalSession &oldSession, terminal::TerminalSession &newSession,
                  std::function<QCoro::Task<std::optional<bool>>()> lookBack);
    void ownTmux(const vault::Host &host);
    void tmuxMissing(const vault::Host &host, std::optional<QString> install);
    void keepNeedsTmux(terminal::TerminalSession &session, const vault::Host &host, std::optional<QString> install);
    bool runsOwnTmux(terminal::TerminalSession &session, const vault::Host *host) const;

    std::optional<AgentAsk> askOn(const terminal::TerminalSession &session) const;
    bool keepFailedOn(const terminal::TerminalSession &session) const;
    bool keptBesideOn(const terminal::TerminalSession &session) const;
    bool keptNowOn(const TmuxTab *tab) const { return _keptNowTabs.contains(tab); }
    bool installing(const vault::Host *host) const;
    bool ready(const vault::Host *host) const;
    std::optional<QString> installCommand(const vault::Host *host) const;
    bool offerInstall(terminal::TerminalSession &session, const vault::Host *host) const;
    bool waitsForTmux(const terminal::TerminalSession &session) const;

    void startPlain(terminal::TerminalSession &session);
    void neverAsk(terminal::TerminalSession &session, const vault::Host &host);
    void notNow(terminal::TerminalSession &session, const vault::Host &host);
    // Types the install command into an idle session (no Return), else opens a plain tab that
    // types it. Only a command without hidden characters is ever typed.
    void installTmux(terminal::TerminalSession &session, const vault::Host &host);
    void tmuxArrived(const vault::Host &host);
    void closeReady(const vault::Host &host);
    void closeKeepFailed(terminal::TerminalSession &session);
    void closeKeptBeside(terminal::TerminalSession &session);
    void closeKeptNow(TmuxTab *tab);
    bool offerOwnTmux(terminal::TerminalSession &session, const vault::Host *host) const;
    void closeOwnTmux(terminal::TerminalSession &session);

Q_SIGNALS:
    void changed();

private:
    struct Away {
        std::optional<QString> command, agent;
    };
    struct Watch {
        QPointer<terminal::TerminalSession> session;
        std::shared_ptr<vault::Host> host;
        std::unique_ptr<QTimer> readTimer;
        bool readAgain = false;
        std::optional<QString> lastKey;
        std::optional<QString> noticeId;
        bool sawWork = false;
        std::optional<QDateTime> lastNoticeAt;
        std::shared_ptr<Away> away;
        bool ownTmux = false;
        std::optional<QDateTime> ownTmuxCheckedAt;
        std::unique_ptr<QTimer> ownTmuxTimer;
    };

    // What an answer types and how the production question names it.
    struct Answer {
        QByteArray bytes;
        QString shown;
    };
    QCoro::Task<bool> sendAnswer(terminal::TerminalSession &session, QString mark,
                                 std::function<std::optional<Answer>(const AgentState &)> pick);
    Watch *watchOf(const terminal::TerminalSession &session) const;
    bool inFront(const terminal::TerminalSession &session) const;
    QString nameOf(const terminal::TerminalSession &session, const vault::Host *host) const;
    void output(Watch &watch);
    void readSoon(Watch &watch, std::chrono::milliseconds every, bool now = false);
    std::chrono::milliseconds gap(Watch &watch) const;
    void update(Watch &watch);
    void tellSoon(Watch &watch, const QString &key);
    void tell(Watch &watch, const AgentState &state);
    QString show(terminal::TerminalSession &session, const vault::Host *host, const QString &body, const QString &title,
                 const QString &category = QStringLiteral("plain"), const QString &mark = QString());
    void tellCommandBack(terminal::TerminalSession &session, const vault::Host *host, const QString &command,
                         std::optional<int> exitCode);
    void lookForOwnTmux(Watch &watch);
    QCoro::Task<void> lookBack(uint64_t sessionId, std::shared_ptr<Away> away,
                               std::function<QCoro::Task<std::optional<bool>>()> lookBack);
    void told(const vault::Host &host);
    bool atPrompt(terminal::TerminalSession &session) const;

    Hooks _hooks;
    AlertTexts _texts;
    TmuxService *_tmux = nullptr;
    std::map<uint64_t, std::unique_ptr<Watch>> _watches;
    std::vector<std::pair<QString, QPointer<terminal::TerminalSession>>> _alertSessions;
    int _counter = 0;
    bool _left = false;
    bool _askedNotices = false;

    std::map<uint64_t, AgentAsk> _asks;
    std::map<uint64_t, QString> _waitingForTmux; // session id → host id
    QSet<uint64_t> _keepFailed, _keptBeside, _ownTmuxClosed;
    QSet<const TmuxTab *> _keptNowTabs;
    QHash<QString, std::optional<QString>> _missingTmux;
    QSet<QString> _installing, _ready, _ownTmuxHosts;
    std::map<uint64_t, std::shared_ptr<Away>> _awayBySession;
    std::unique_ptr<QTimer> _installTimer;
    int _installTicks = 0;
};

} // namespace app

Q_DECLARE_METATYPE(app::AgentState)
Q_DECLARE_METATYPE(wire::AgentScreenInfo)
