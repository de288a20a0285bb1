#include "app/sessions/service/TmuxCore.h"

#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tmux.h"

#include <QDebug>

namespace app {

namespace {

// Starts a task nobody awaits; a failure is only logged.
template<class T> void leave(QCoro::Task<T> task, const char *what)
{
    [](QCoro::Task<T> t, const char *name) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &error) {
            qWarning().noquote() << name << "failed:" << error.what();
        }
    }(std::move(task), what);
}

class ZelvikTmuxCore final : public TmuxCore {
public:
    uint64_t newSessionId() override { return core::terminal::newSessionId(); }
    core::EventStream<wire::TmuxEvent> open(uint64_t id, const wire::TmuxOpenOptions &options) override
    {
        return core::tmux::tmuxOpen(id, options);
    }
    void check(uint64_t id, uint64_t waitMs) override { leave(core::tmux::tmuxCheck(id, waitMs), "tmux.tmuxCheck"); }
    void detach(uint64_t id) override { leave(core::tmux::tmuxDetach(id), "tmux.tmuxDetach"); }
    void kill(uint64_t id) override { leave(core::tmux::tmuxKill(id), "tmux.tmuxKill"); }
    void split(uint64_t id, uint32_t pane, bool down) override { core::tmux::tmuxSplit(id, pane, down); }
    void newWindow(uint64_t id, std::optional<uint32_t> pane) override { core::tmux::tmuxNewWindow(id, pane); }
    void killPane(uint64_t id, uint32_t pane) override { core::tmux::tmuxKillPane(id, pane); }
    void paneRoom(uint64_t id, uint32_t pane, uint16_t cols, uint16_t rows) override
    {
        core::tmux::tmuxPaneRoom(id, pane, cols, rows);
    }
    QCoro::Task<std::vector<wire::TmuxPaneCommand>> paneCommands(uint64_t id) override
    {
        return core::tmux::tmuxPaneCommands(id);
    }
    void answerHostKey(uint64_t requestId, bool accept) override
    {
        leave(core::terminal::answerHostKey(requestId, accept), "terminal.answerHostKey");
    }
    void answerPrompts(uint64_t requestId, std::optional<std::vector<std::string>> answers) override
    {
        leave(core::terminal::answerPrompts(requestId, std::move(answers)), "terminal.answerPrompts");
    }
    void answerDeviceSign(uint64_t requestId, std::optional<std::vector<uint8_t>> signature) override
    {
        leave(core::terminal::answerDeviceSign(requestId, signature), "terminal.answerDeviceSign");
    }
};

} // namespace

std::shared_ptr<TmuxCore> TmuxCore::zelvik()
{
    static const auto shared = std::make_shared<ZelvikTmuxCore>();
    return shared;
}

} // namespace app
