#pragma once

// A tmux core that records what the service asks and lets a test push control-stream events.

#include "app/sessions/service/TmuxCore.h"

#include <QCoreApplication>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace app {

class FakeTmuxCore final : public TmuxCore {
public:
    uint64_t next = 100;
    std::map<uint64_t, core::EventStream<wire::TmuxEvent>> streams;
    std::vector<wire::TmuxOpenOptions> opened;
    std::vector<std::string> calls;

    uint64_t newSessionId() override { return next++; }
    core::EventStream<wire::TmuxEvent> open(uint64_t id, const wire::TmuxOpenOptions &options) override
    {
        opened.push_back(options);
        streams[id] = core::EventStream<wire::TmuxEvent>();
        return streams[id];
    }
    void check(uint64_t id, uint64_t) override { calls.push_back("check " + std::to_string(id)); }
    void detach(uint64_t id) override { calls.push_back("detach " + std::to_string(id)); }
    void kill(uint64_t id) override { calls.push_back("kill " + std::to_string(id)); }
    void split(uint64_t id, uint32_t pane, bool down) override
    {
        calls.push_back("split " + std::to_string(id) + " " + std::to_string(pane) + (down ? " down" : " side"));
    }
    void newWindow(uint64_t id, std::optional<uint32_t>) override
    {
        calls.push_back("newWindow " + std::to_string(id));
    }
    void killPane(uint64_t id, uint32_t pane) override
    {
        calls.push_back("killPane " + std::to_string(id) + " " + std::to_string(pane));
    }
    void paneRoom(uint64_t, uint32_t, uint16_t, uint16_t) override { }
    QCoro::Task<std::vector<wire::TmuxPaneCommand>> paneCommands(uint64_t) override { co_return {}; }
    void answerHostKey(uint64_t requestId, bool accept) override { hostKeyAnswers.emplace_back(requestId, accept); }
    void answerPrompts(uint64_t, std::optional<std::vector<std::string>>) override { }
    void answerDeviceSign(uint64_t requestId, std::optional<std::vector<uint8_t>> signature) override
    {
        deviceSignAnswers.emplace_back(requestId, std::move(signature));
    }
    std::vector<std::pair<uint64_t, bool>> hostKeyAnswers;
    std::vector<std::pair<uint64_t, std::optional<std::vector<uint8_t>>>> deviceSignAnswers;

    void push(uint64_t id, wire::TmuxEvent event)
    {
        streams.at(id).push(std::move(event));
        QCoreApplication::processEvents();
    }
};

} // namespace app
