#pragma once

// An open vault's controller over a session core double, with the agent screens the core would
// read set by the test, and an agents hub on a clock set by hand.

#include "tests/app/sessions/SessionFakes.h"

#include "app/agents/service/AgentsHub.h"
#include "app/sessions/AppController.h"
#include "app/sessions/service/SessionAlerts.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "terminal/session/TerminalSession.h"

#include <QCoreApplication>

#include <cstring>
#include <map>

namespace agenttest {

using agents::AgentEntry;
using agents::AgentsHub;

inline std::vector<uint8_t> bytesOf(const char *text) { return {text, text + std::strlen(text)}; }

struct World {
    vault::AppData data;
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>();
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    app::AppController c{data};
    std::map<uint64_t, std::optional<wire::AgentScreenInfo>> screens;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    std::unique_ptr<AgentsHub> hub;

    World()
    {
        c.setSessionCore(core);
        c.setControllerCore(std::make_shared<FakeControllerCore>());
        c.setClock(std::make_shared<ManualClock>());
        c.setAsker(asker);
        c.alerts().readScreen = [this](terminal::TerminalSession &s) -> std::optional<wire::AgentScreenInfo> {
            const auto it = screens.find(s.id());
            return it == screens.end() ? std::nullopt : it->second;
        };
        hub = std::make_unique<AgentsHub>(c);
        hub->now = [this] { return now; };
    }
    ~World()
    {
        hub.reset();
        for (const auto &tab : std::vector(c.tabs())) c.closeTab(tab.get());
        QCoreApplication::processEvents();
    }
    terminal::TerminalSession &local()
    {
        c.openLocal();
        terminal::TerminalSession &s = c.tabs().back()->pane().session();
        core->connect(s.id());
        QCoreApplication::processEvents();
        return s;
    }
    terminal::TerminalSession &production()
    {
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QStringLiteral("ops");
        data.identities.push_back(identity);
        auto host = std::make_shared<vault::Host>();
        host->label = QStringLiteral("billing");
        host->address = QStringLiteral("billing.example");
        host->ssh.identityId = identity->id;
        host->environment = QStringLiteral("production");
        data.hosts.push_back(host);
        c.connect(host);
        terminal::TerminalSession &s = c.tabs().back()->pane().session();
        core->connect(s.id());
        QCoreApplication::processEvents();
        return s;
    }
    void agent(terminal::TerminalSession &s, const std::string &tool, const std::string &state,
               std::optional<wire::AgentWaitInfo> wait = std::nullopt)
    {
        screens[s.id()] = wire::AgentScreenInfo{tool, state, std::move(wait), {}, {}, {}, {}};
        c.alerts().read(s);
    }
    void show(terminal::TerminalSession &s, wire::AgentScreenInfo info)
    {
        screens[s.id()] = std::move(info);
        c.alerts().read(s);
    }
    void quits(terminal::TerminalSession &s)
    {
        screens.erase(s.id());
        c.alerts().read(s);
    }
    void status(terminal::TerminalSession &s, const std::string &state)
    {
        core->streams.at(s.id()).push(wire::TerminalEventProgramStatus{state, {}, "claude", {}, {}, {}});
        QCoreApplication::processEvents();
    }
    AgentEntry entry(terminal::TerminalSession &s) const
    {
        const AgentEntry *e = hub->entryOf(&s);
        return e ? *e : AgentEntry{};
    }
    QByteArray typed(terminal::TerminalSession &s) const
    {
        const auto it = core->writes.find(s.id());
        return it == core->writes.end() ? QByteArray() : it->second;
    }
};

inline wire::AgentWaitInfo question(const std::string &text)
{
    return wire::AgentWaitInfo{
        "choice", text, {{"Yes", bytesOf("1")}, {"No", bytesOf("2")}}, bytesOf("1"), bytesOf("2")};
}

} // namespace agenttest
