#include "app/recordings/JoinRecordings.h"

#include "app/kit/Toast.h"
#include "app/recordings/idle/RecordingIdleWatch.h"
#include "app/recordings/page/RecordingsPage.h"
#include "app/recordings/service/RecordingService.h"
#include "app/recordings/views/RecordingTexts.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/PaneViews.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/SessionMade.h"
#include "app/sessions/SshHops.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/TerminalLook.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/MenuBarTexts.h"
#include "app/shell/WindowManager.h"
#include "core_api/ShownText.h"
#include "data/vault/Host.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QDebug>
#include <QGuiApplication>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

namespace recordings {

namespace {

const QString kLocalTitle = QStringLiteral("Local Terminal");

// The open vault's recording service, with its idle watch made beside it on first use.
RecordingService &serviceFor(app::SessionTabs &tabs)
{
    RecordingService &service = RecordingService::of(tabs.lifetime());
    if (!app::findVaultPart<RecordingIdleWatch>(tabs.lifetime())) {
        app::Guarded<app::SessionTabs> owner(tabs);
        RecordingIdleWatch::Hooks hooks;
        hooks.onScreen = [] {
            const Qt::ApplicationState state = QGuiApplication::applicationState();
            return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
        };
        hooks.window = [owner]() -> QWidget * {
            if (!owner) return nullptr;
            if (auto *manager = shell::WindowManager::of(*owner)) return manager->dialogContext();
            return QApplication::activeWindow();
        };
        hooks.language = [owner] { return owner ? owner->language() : QStringLiteral("en"); };
        RecordingIdleWatch::Clock clock = [owner]() -> app::SessionClock & { return owner->clock(); };
        new RecordingIdleWatch(service, std::move(clock), std::move(hooks), &tabs.lifetime());
    }
    return service;
}

// Starts or stops recording a pane's session for the user: the host's secrets and title, or for
// a local terminal none and "Local Terminal". A failure is shown where the user asked.
QCoro::Task<void> setRecording(app::Guarded<app::SessionTabs> tabs, std::shared_ptr<app::TerminalPane> pane, bool on)
{
    if (!tabs || !pane) co_return;
    RecordingService &service = serviceFor(*tabs);
    QPointer<RecordingService> guard(&service);
    const QString language = tabs->language();
    try {
        if (!on) {
            co_await service.stop(&pane->session());
            co_return;
        }
        std::optional<QString> hostId;
        std::vector<wire::KnownSecret> secrets;
        QString title = kLocalTitle;
        if (const auto &host = pane->host()) {
            hostId = host->id;
            secrets = tabs->knownSecretsFor(*host);
            title = host->title();
        }
        const bool started = co_await service.start(&pane->session(), hostId, std::move(secrets), title);
        if (!started && guard && !pane->session().recordingFull())
            kit::showToast(QApplication::activeWindow(), recordingText(language, "notStarted"));
        if (tabs) tabs->refresh();
    } catch (const std::exception &e) {
        qDebug() << "Recording not changed:" << e.what();
        kit::showToast(QApplication::activeWindow(),
                       recordingText(language, "notStarted") + QStringLiteral(": ") + core::shownError(e));
    }
}

constexpr std::chrono::seconds kStoreWait{5};

// The recordings store ready within 5 seconds: a store that takes longer (or fails) leaves a
// session that opens now unrecorded, and the session opens all the same.
QCoro::Task<void> storeReady(RecordingService &service)
{
    if (service.prepared()) co_return;
    QPointer<RecordingService> guard(&service);
    // Starts the preparation, or joins the one under way; its outcome is told by prepareFinished.
    [](RecordingService &s) -> QCoro::Task<void> {
        try {
            co_await s.prepare();
        } catch (const std::exception &) {
            // Told to the waiter below through prepareFinished.
        }
    }(service);
    if (service.prepared()) co_return;
    if (!service.preparing()) throw std::runtime_error("the recordings store could not be opened");
    const auto outcome = co_await qCoro(guard.data(), &RecordingService::prepareFinished,
                                        std::chrono::milliseconds(kStoreWait));
    if (!guard) throw std::runtime_error("the vault was closed");
    if (!outcome) throw std::runtime_error("the recordings store was not ready within 5 seconds");
    if (!std::get<0>(*outcome)) throw std::runtime_error(std::get<1>(*outcome).toStdString());
}

// Whether the session is the controller's new try at a pane whose recorded session was lost.
bool reconnectsRecorded(app::SessionTabs &tabs, const terminal::TerminalSession *session)
{
    for (const auto &tab : tabs.tabs())
        for (const auto &pane : tab->panes)
            if (pane->reconnection && pane->reconnection->keepRecording &&
                pane->reconnection->attemptSession == session)
                return true;
    return false;
}

// A session for a server the settings record, or the reconnection of a recorded session: waits at
// most 5 seconds for the store, then starts.
QCoro::Task<void> recordIfWanted(app::Guarded<app::SessionTabs> tabs, QPointer<terminal::TerminalSession> session,
                                 std::shared_ptr<vault::Host> host)
{
    if (!tabs || !session || !host) co_return;
    RecordingService &service = serviceFor(*tabs);
    QPointer<RecordingService> guard(&service);
    try {
        co_await storeReady(service);
        // The session is told made before the controller files it as a pane's new try.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (!guard || !tabs || !session || session->disposed()) co_return;
        if (!service.settings().wantedFor(host->id) && !reconnectsRecorded(*tabs, session)) co_return;
        std::vector<wire::KnownSecret> secrets = tabs->knownSecretsFor(*host);
        const QString title = host->title();
        co_await service.start(session, host->id, std::move(secrets), title);
        if (tabs) tabs->refresh();
    } catch (const std::exception &e) {
        qDebug() << "Recording not started:" << e.what();
    }
}

// Starts (true) or stops recording the pane's session: the menu bar's, the tab menu's and the
// phone's session menu's recording.
void recordPane(app::SessionTabs &tabs, app::TerminalPane &pane, bool on)
{
    setRecording(app::Guarded<app::SessionTabs>(tabs), pane.shared_from_this(), on);
}

// The phone session menu's recording and the desktop pane notice's "Stop".
class SessionMenuRecording final : public app::PaneRecording {
public:
    void record(app::SessionTabs &tabs, app::TerminalPane &pane, bool on) override { recordPane(tabs, pane, on); }
};

} // namespace

void joinRecordings()
{
    shell::addSectionPage(app::VaultSection::recordings, [](shell::ShellServices services) -> QWidget * {
        app::OpenVault &vault = services.get<app::OpenVault>();
        return new RecordingsPage(serviceFor(services.get<app::SessionTabs>()), vault.language(), &vault.data(),
                                  &services.get<app::TerminalLook>());
    });
    shell::addCommand(
        {.id = shell::CommandId::recording,
         .textKey = "startRecording",
         .icon = kit::QvGlyph::recordings,
         .places = shell::inMenu,
         .enabled = [](const shell::CommandState &s) { return s.tab != nullptr; },
         .label =
             [](const shell::CommandState &s) {
                 return shell::MenuBarTexts(s.language).t(s.recording ? "stopRecording" : "startRecording");
             },
         .run =
             [](shell::CommandScope &s) {
                 app::TerminalPane &pane = s.state.tab->pane();
                 recordPane(s.tabs(), pane, !pane.session().recording());
             }});
    app::paneRecording().provide<SessionMenuRecording>();
    app::addSessionMade(
        [](app::SessionMadeIn in, terminal::TerminalSession &session, const std::shared_ptr<vault::Host> &host) {
            if (host) recordIfWanted(app::Guarded<app::SessionTabs>(in.get<app::SessionTabs>()), &session, host);
        });
}

} // namespace recordings
