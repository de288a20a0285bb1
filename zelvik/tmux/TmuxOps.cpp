#include "zelvik/tmux/TmuxOps.h"

#include "zelvik/Implement.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/CoreSession.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/session/TerminalOps.h"
#include "zelvik/transport/tmux/PaneTransport.h"
#include "zelvik/transport/tmux/TmuxLink.h"
#include "zelvik/transport/tmux/TmuxScripts.h"

#include "core_api/wire/ops/TmuxOps.h"

#include <map>
#include <memory>
#include <mutex>

namespace zelvik::tmux {

namespace {

namespace ops = wire::ops::tmux;

// Live tmux links by the id the app opened them with.
class Links final {
public:
    // Never destroyed, as the session registry: a link's last removal runs on a worker thread
    // that can still be busy while the process exits.
    static Links &shared()
    {
        static auto *links = new Links();
        return *links;
    }
    bool add(uint64_t id, const std::shared_ptr<TmuxLink> &link)
    {
        std::lock_guard lock(_mutex);
        return _links.emplace(id, link).second;
    }
    std::shared_ptr<TmuxLink> find(uint64_t id) const
    {
        std::lock_guard lock(_mutex);
        auto it = _links.find(id);
        return it == _links.end() ? nullptr : it->second;
    }
    void remove(uint64_t id)
    {
        std::shared_ptr<TmuxLink> link;
        std::lock_guard lock(_mutex);
        auto it = _links.find(id);
        if (it == _links.end()) return;
        link = std::move(it->second);
        _links.erase(it);
    }

private:
    mutable std::mutex _mutex;
    std::map<uint64_t, std::shared_ptr<TmuxLink>> _links;
};

LinkOptions toLinkOptions(wire::TmuxOpenOptions &o)
{
    LinkOptions out;
    out.ssh.hop = session::toHop(o.hop);
    for (auto &jump : o.jumps) out.ssh.jumps.push_back(session::toHop(jump));
    for (const auto &e : o.env)
        if (!e.name.empty()) out.ssh.env.push_back({e.name, e.value});
    out.ssh.keepaliveSecs = o.keepaliveSecs;
    out.resume = o.resume;
    out.reconnecting = o.reconnecting && o.resume.has_value();
    out.cols = o.cols >= 10 ? o.cols : 80;
    out.rows = o.rows >= 4 ? o.rows : 24;
    return out;
}

void openLink(TypedReply<void> &setup, TypedSink<wire::TmuxEvent> sink, uint64_t id, wire::TmuxOpenOptions &options)
{
    auto &links = Links::shared();
    if (links.find(id)) {
        setup.fail("tmux link " + std::to_string(id) + " is already open");
        return;
    }
    LinkOptions linkOptions;
    try {
        linkOptions = toLinkOptions(options);
    } catch (const secretuse::SecretUnavailable &e) {
        sink.fail(e.what());
        setup.fail(e.what());
        return;
    }
    auto events = std::make_shared<TypedSink<wire::TmuxEvent>>(std::move(sink));
    auto link = std::make_shared<TmuxLink>(
        std::move(linkOptions), [events](wire::TmuxEvent event) { return events->send(event); },
        [events, id] {
            events->close();
            // The link's own thread is inside this call: another thread lets the link go.
            WorkerPool::shared().post([id] { Links::shared().remove(id); });
        });
    if (!links.add(id, link)) {
        setup.fail("tmux link " + std::to_string(id) + " is already open");
        return;
    }
    setup.ok();
    link->start();
}

void openPane(TypedReply<void> &setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, uint64_t tmuxId, uint32_t pane)
{
    auto link = Links::shared().find(tmuxId);
    if (!link) {
        setup.fail("tmux link " + std::to_string(tmuxId) + " is not open");
        return;
    }
    auto &registry = session::SessionRegistry::shared();
    if (registry.find(id)) {
        setup.fail("session " + std::to_string(id) + " is already open");
        return;
    }
    const auto size = link->paneSize(pane).value_or(std::pair<uint16_t, uint16_t>{80, 24});
    // tmux sizes the pane; the emulator follows the pane's size in each layout.
    auto resize = [id](uint16_t cols, uint16_t rows) {
        if (auto s = session::SessionRegistry::shared().find(id)) s->resize(cols, rows);
    };
    auto session = std::make_shared<session::CoreSession>(
        id, size.first, size.second, registry.defaultScrollback(), false, std::move(sink),
        [&](transport::SessionListener &listener) {
            return std::make_unique<PaneTransport>(link, pane, listener, resize);
        });
    if (!registry.add(session)) {
        setup.fail("session " + std::to_string(id) + " is already open");
        return;
    }
    setup.ok();
    session->start();
}

} // namespace

void implementTmuxOperations(Dispatcher &d)
{
    implement<ops::TmuxOpen>(d,
                             [](TypedReply<void> setup, TypedSink<wire::TmuxEvent> sink, uint64_t id,
                                wire::TmuxOpenOptions &&options) { openLink(setup, std::move(sink), id, options); });
    implement<ops::TmuxPaneOpen>(d,
                                 [](TypedReply<void> setup, TypedSink<wire::TerminalEvent> sink, uint64_t id,
                                    uint64_t tmuxId,
                                    uint32_t pane) { openPane(setup, std::move(sink), id, tmuxId, pane); });

    implement<ops::TmuxCheck>(d, [](TypedReply<bool> reply, uint64_t id, uint64_t waitMs) {
        auto link = Links::shared().find(id);
        if (!link) {
            reply.ok(false);
            return;
        }
        auto shared = std::make_shared<TypedReply<bool>>(std::move(reply));
        link->check(waitMs, [shared](bool alive) { shared->ok(alive); });
    });
    implement<ops::TmuxDetach>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto link = Links::shared().find(id)) link->detach();
        reply.ok();
    });
    implement<ops::TmuxKill>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto link = Links::shared().find(id)) link->kill();
        reply.ok();
    });
    implement<ops::TmuxPaneCommands>(d, [](TypedReply<std::vector<wire::TmuxPaneCommand>> reply, uint64_t id) {
        auto link = Links::shared().find(id);
        if (!link) {
            reply.ok({});
            return;
        }
        auto shared = std::make_shared<TypedReply<std::vector<wire::TmuxPaneCommand>>>(std::move(reply));
        link->paneCommands([shared](std::vector<wire::TmuxPaneCommand> panes) { shared->ok(panes); });
    });
    implement<ops::TmuxKillPane>(d, [](TypedReply<void> reply, uint64_t id, uint32_t pane) {
        if (auto link = Links::shared().find(id)) link->killPane(pane);
        reply.ok();
    });
    implement<ops::TmuxSplit>(d, [](TypedReply<void> reply, uint64_t id, uint32_t pane, bool vertical) {
        if (auto link = Links::shared().find(id)) link->split(pane, vertical);
        reply.ok();
    });
    implement<ops::TmuxNewWindow>(d, [](TypedReply<void> reply, uint64_t id, std::optional<uint32_t> pane) {
        if (auto link = Links::shared().find(id)) link->newWindow(pane);
        reply.ok();
    });
    implement<ops::TmuxPaneRoom>(d,
                                 [](TypedReply<void> reply, uint64_t id, uint32_t pane, uint16_t cols, uint16_t rows) {
                                     if (auto link = Links::shared().find(id)) link->paneRoom(pane, cols, rows);
                                     reply.ok();
                                 });

    implement<ops::TmuxListSessionsCommand>(d, [](TypedReply<std::string> reply) { reply.ok(listSessionsCommand()); });
    implement<ops::TmuxProbeCommand>(d, [](TypedReply<std::string> reply) { reply.ok(probeCommand()); });
    implement<ops::TmuxKillSessionCommand>(
        d, [](TypedReply<std::string> reply, const std::string &name) { reply.ok(killSessionCommand(name)); });
    implement<ops::TmuxParseSessions>(
        d, [](TypedReply<wire::TmuxSessionList> reply, const std::string &output) { reply.ok(parseSessions(output)); });
    implement<ops::TmuxParseProbe>(
        d, [](TypedReply<wire::TmuxProbe> reply, const std::string &output) { reply.ok(parseProbe(output)); });
}

} // namespace zelvik::tmux
