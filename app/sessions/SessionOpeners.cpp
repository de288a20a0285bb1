#include "app/sessions/SessionOpeners.h"

#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/sessions/TmuxTabs.h"
#include "app/sessions/service/TmuxService.h"
#include "app/sessions/views/ActiveSessionsDialog.h"
#include "app/sessions/views/HistoryImportDialog.h"
#include "app/sessions/views/PromptMarkMenu.h"
#include "app/sessions/views/ShellIntegrationDialog.h"
#include "core_api/ShownText.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/DevicePrefs.h"
#include "data/vault/Host.h"
#include "terminal/session/SessionDelegate.h"
#include "terminal/session/TerminalSession.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace app {

namespace {

template<class... Ts> struct Overload : Ts... {
    using Ts::operator()...;
};
template<class... Ts> Overload(Ts...) -> Overload<Ts...>;

} // namespace

QCoro::Task<void> answerHostKey(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                                terminal::HostKeyQuestion question)
{
    bool accept = false;
    if (delegate) {
        try {
            accept = (co_await delegate->trustHostKey(std::move(question))).value_or(false);
        } catch (const std::exception &) {
            accept = false;
        }
    }
    co_await core::terminal::answerHostKey(requestId, accept);
}

QCoro::Task<void> answerPrompts(std::shared_ptr<terminal::SessionDelegate> delegate, uint64_t requestId,
                                terminal::PromptQuestion question)
{
    std::optional<std::vector<std::string>> answers;
    if (delegate) {
        try {
            if (const auto given = co_await delegate->answerPrompts(std::move(question))) {
                answers.emplace();
                for (const QString &a : *given) answers->push_back(a.toStdString());
            }
        } catch (const std::exception &) {
            answers.reset();
        }
    }
    co_await core::terminal::answerPrompts(requestId, answers);
}

constexpr qsizetype maxOutput = 8 * 1024 * 1024;

QCoro::Task<ServerRun> runOnServer(AppController &controller, std::shared_ptr<vault::Host> host, QString script,
                                   std::chrono::seconds timeout, std::shared_ptr<terminal::SessionDelegate> given)
{
    const auto hop = host ? controller.hopFor(*host) : std::nullopt;
    if (!hop) co_return ServerRun{QString(), QStringLiteral("login")};
    wire::RunOptions options;
    options.hop = *hop;
    options.jumps = controller.jumpsFor(*host);
    options.command = script.toStdString();
    // Under a second would end the command before it starts.
    options.timeout = uint64_t(std::max<int64_t>(timeout.count(), 1));
    const auto delegate = given ? std::move(given) : controller.delegateFor();
    // Deleted later, never inside its own signal: the task resumes from within done().
    auto waiter = std::unique_ptr<detail::RunWaiter, void (*)(detail::RunWaiter *)>(
        new detail::RunWaiter, [](detail::RunWaiter *w) { w->deleteLater(); });
    detail::RunWaiter *w = waiter.get();
    try {
        const uint64_t runId = core::terminal::newSessionId();
        auto stream = core::run::runCommand(runId, options);
        stream.listen(
            w,
            [w, delegate, runId](const wire::RunEvent &event) {
                if (w->ended) return;
                std::visit(
                    Overload{
                        [&](const wire::RunEventOutput &e) {
                            // Both streams together, as the server printed them.
                            w->bytes.append(reinterpret_cast<const char *>(e.data.data()), qsizetype(e.data.size()));
                            if (w->bytes.size() > maxOutput) {
                                w->bytes.clear();
                                w->end(QStringLiteral("too much output"));
                                core::run::runCancel(runId);
                            }
                        },
                        [&](const wire::RunEventFinished &e) {
                            // A run cut short is never a good result.
                            w->end(e.timedOut        ? std::optional(QStringLiteral("timed out"))
                                       : e.cancelled ? std::optional(QStringLiteral("cancelled"))
                                       : e.signal    ? std::optional(QStringLiteral("killed by signal ") +
                                                                     QString::fromStdString(*e.signal))
                                                     : std::nullopt);
                        },
                        [&](const wire::RunEventFailed &e) { w->end(QString::fromStdString(e.error)); },
                        [&](const wire::RunEventHostKeyRequest &e) {
                            answerHostKey(delegate, e.requestId,
                                          {QString::fromStdString(e.host), e.port, QString::fromStdString(e.algorithm),
                                           QString::fromStdString(e.fingerprint), QString::fromStdString(e.openssh),
                                           QString()});
                        },
                        [&](const wire::RunEventPromptRequest &e) {
                            answerPrompts(delegate, e.requestId,
                                          {QString::fromStdString(e.name), QString::fromStdString(e.instructions),
                                           e.prompts, QString::fromStdString(e.origin), e.viaJump});
                        },
                        [](const auto &) {},
                    },
                    event);
            },
            [w](std::exception_ptr error) {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception &e) {
                    w->end(core::shownError(e));
                } catch (...) {
                    w->end(QStringLiteral("the command could not run"));
                }
            },
            [w] { w->end(QStringLiteral("closed")); });
    } catch (const std::exception &e) {
        co_return ServerRun{QString(), core::shownError(e)};
    }
    if (!w->ended) co_await qCoro(w, &detail::RunWaiter::done);
    co_return ServerRun{QString::fromUtf8(w->bytes), w->error};
}

ActiveSessionsModel *activeSessionsModel(AppController &controller, std::shared_ptr<vault::Host> host, QObject *parent)
{
    QPointer<AppController> c(&controller);
    auto *model = new ActiveSessionsModel(
        &controller.tmux(), host,
        [c, host](const vault::Host &, QString script) -> QCoro::Task<ServerRun> {
            if (!c) co_return ServerRun{QString(), QStringLiteral("the vault was closed")};
            co_return co_await runOnServer(*c, host, std::move(script));
        },
        parent);
    // A session open here: its first tab is shown.
    model->showLink = [c](TmuxLink *link) {
        if (!c || !link) return;
        const auto tabs = link->allTabs();
        if (tabs.empty()) return;
        const TerminalTab *tab = c->tmuxTabs().tabOf(tabs.front());
        for (size_t i = 0; i < c->tabs().size(); ++i)
            if (c->tabs()[i].get() == tab) c->showTab(int(i));
    };
    return model;
}

QCoro::Task<void> showActiveSessions(QWidget *context, AppController &controller, std::shared_ptr<vault::Host> host)
{
    QPointer<AppController> c(&controller);
    auto *model = activeSessionsModel(controller, host, &controller);
    QPointer<ActiveSessionsModel> guard(model);
    // Named, not temporaries: the compiler destroys temporaries of a co_await expression twice.
    std::function<void(std::optional<QString>)> connectPlain = [c, host](std::optional<QString> thenRun) {
        if (c) c->connectPlain(host, thenRun);
    };
    const QString title = host->title();
    const QString language = controller.language();
    co_await showActiveSessions(context, model, title, language, std::move(connectPlain));
    if (guard) guard->deleteLater();
}

bool paneUsesSsh(const TerminalPane &pane) { return pane.host() && pane.host()->isSsh(); }

QCoro::Task<void> showShellIntegration(QWidget *context, AppController &controller, TerminalPane &pane)
{
    const auto shell = pane.host() && pane.host()->os ? std::optional(pane.host()->os->shell) : std::nullopt;
    auto *setup = new ShellSetup(pane.session().id(), shell, controller.language(), {}, {}, &controller);
    QPointer<ShellSetup> guard(setup);
    const bool ssh = paneUsesSsh(pane);
    const bool marks = pane.session().hasShellIntegration();
    const QString language = controller.language();
    co_await showShellIntegrationDialog(context, setup, ssh, marks, language);
    if (guard) guard->deleteLater();
}

namespace {

QCoro::Task<ShellHistoryResult> importPaneLines(HistoryAdd add, QString hostId, QString title, uint64_t sessionId)
{
    auto importing = importShellHistory(std::move(add), hostId, title, sessionId);
    co_return co_await importing;
}

} // namespace

HistoryImportAsk paneHistoryImport(AppController &controller, TerminalPane &pane, HistoryAdd add)
{
    HistoryImportAsk ask;
    ask.language = controller.language();
    ask.ssh = paneUsesSsh(pane);
    ask.historyOn = appdata::DevicePrefs::shared().commandHistory;
    const QString hostId = pane.host() ? pane.host()->id : QString();
    const QString title = pane.host() ? pane.host()->title() : QString();
    const uint64_t sessionId = pane.session().id();
    ask.import = [add, hostId, title, sessionId] { return importPaneLines(add, hostId, title, sessionId); };
    return ask;
}

QCoro::Task<void> importPaneHistory(QWidget *context, AppController &controller, TerminalPane &pane,
                                    HistoryImportLook look, HistoryAdd add)
{
    HistoryImportAsk ask = paneHistoryImport(controller, pane, std::move(add));
    auto flow = importShellHistoryWith(context, std::move(ask), std::move(look));
    co_await flow;
}

void showPaneMarkMenu(QWidget *context, AppController &controller, TerminalPane &pane, int row, const QPoint &global,
                      std::function<void(const QString &)> say)
{
    // The menu holds the session for as long as it is open; the pane stays its owner.
    auto session = std::shared_ptr<terminal::TerminalSession>(pane.shared_from_this(), &pane.session());
    QPointer<AppController> c(&controller);
    TerminalPane *raw = &pane;
    showPromptMarkMenu(context, session, row, global, controller.language(), std::move(say), [c, raw] {
        if (c && c->tabOf(raw)) Q_EMIT c->focusRequested(raw);
    });
}

bool keepSessionAsking(AppController &controller, TerminalTab *tab) { return controller.tmuxTabs().keepInPlace(tab); }

// --- the controller's openers, over the functions above ---

QCoro::Task<ServerRun> AppController::runOnServer(std::shared_ptr<vault::Host> host, QString script,
                                                  std::chrono::seconds timeout)
{
    return app::runOnServer(*this, std::move(host), std::move(script), timeout);
}

ActiveSessionsModel *AppController::activeSessionsModel(std::shared_ptr<vault::Host> host, QObject *parent)
{
    return app::activeSessionsModel(*this, std::move(host), parent);
}

QCoro::Task<void> AppController::showActiveSessions(QWidget *context, std::shared_ptr<vault::Host> host)
{
    return app::showActiveSessions(context, *this, std::move(host));
}

QCoro::Task<void> AppController::showShellIntegration(QWidget *context, TerminalPane &pane)
{
    return app::showShellIntegration(context, *this, pane);
}

QCoro::Task<void> AppController::importPaneHistory(QWidget *context, TerminalPane &pane, HistoryImportLook look,
                                                   HistoryAdd add)
{
    return app::importPaneHistory(context, *this, pane, std::move(look), std::move(add));
}

void AppController::showPaneMarkMenu(QWidget *context, TerminalPane &pane, int row, const QPoint &global,
                                     std::function<void(const QString &)> say)
{
    app::showPaneMarkMenu(context, *this, pane, row, global, std::move(say));
}

KeepChoice AppController::keepChoice(const TerminalTab *tab) const { return _tmuxTabs->keepChoice(tab); }

bool AppController::keepSessionAsking(TerminalTab *tab) { return app::keepSessionAsking(*this, tab); }

bool AppController::newTmuxWindow(TerminalTab *tab) { return _tmuxTabs->newWindow(tab); }

} // namespace app
