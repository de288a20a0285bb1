#include "zelvik/alerts/AlertsOps.h"

#include "zelvik/Implement.h"
#include "zelvik/alerts/ScreenReaders.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"

#include "core_api/wire/ops/AlertsOps.h"

namespace zelvik::alerts {

namespace {

// The screen as the session shows it now, read under its screen lock; none when it is gone.
std::optional<ScreenText> screenOf(uint64_t id, std::string title)
{
    auto session = session::SessionRegistry::shared().find(id);
    if (!session) return std::nullopt;
    return session->withEmulator([&](term::Emulator &e) {
        ScreenText screen;
        screen.title = title.empty() ? e.title() : std::move(title);
        screen.altScreen = e.altScreen();
        for (int row = 0; row < e.rows(); ++row) screen.rows.push_back(e.rowText(row));
        if (auto last = e.lastCommand(); last && last->running) screen.runningCommand = last->command;
        return screen;
    });
}

} // namespace

void implementAlertsOperations(Dispatcher &d)
{
    implement<wire::ops::alerts::TerminalRunsTmux>(d, [](TypedReply<bool> reply, uint64_t id) {
        const auto screen = screenOf(id, {});
        reply.ok(screen && ScreenReaders::runsTmux(*screen));
    });
    implement<wire::ops::alerts::TerminalAgentScreen>(
        d, [](TypedReply<std::optional<wire::AgentScreenInfo>> reply, uint64_t id, std::string &&title) {
            const auto screen = screenOf(id, std::move(title));
            reply.ok(screen ? ScreenReaders::agentScreen(*screen) : std::nullopt);
        });
}

} // namespace zelvik::alerts
