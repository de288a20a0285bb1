#pragma once

// The transport of one tmux pane's terminal session: its screen comes from the tmux link's
// control connection (%output), its keys go back as send-keys commands on it. tmux decides the
// pane's size (from the window's layout), so resizing here changes nothing on the server; the
// link sizes the session's emulator to the pane and the app asks for room through the link.

#include "zelvik/transport/Transport.h"
#include "zelvik/transport/tmux/TmuxLink.h"

#include <atomic>
#include <memory>

namespace zelvik::tmux {

class PaneTransport final : public transport::Transport {
public:
    PaneTransport(std::shared_ptr<TmuxLink> link, uint32_t pane, transport::SessionListener &listener,
                  PaneEndpoint::ResizeEmulator resize);
    ~PaneTransport() override;

    void start() override;
    transport::Written write(std::string_view bytes) override;
    void resize(uint16_t cols, uint16_t rows) override { }
    // Ends this view of the pane; the pane itself goes on in tmux.
    void close() override;
    void checkAlive(uint64_t limitMs) override;

private:
    std::shared_ptr<TmuxLink> _link;
    const uint32_t _pane;
    std::shared_ptr<PaneEndpoint> _endpoint;
    std::atomic<bool> _started{false};
};

} // namespace zelvik::tmux
