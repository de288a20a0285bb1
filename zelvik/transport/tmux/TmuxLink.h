#pragma once

// One tmux link: an SSH connection of its own on which tmux runs in control mode, attached to one
// tmux session. The link first asks the server's shell whether tmux is there, whether the shell
// already runs inside a tmux, and which sessions exist; then it replaces that shell with
// "tmux -C", attached by session id to the session asked for or to a new one. From then on it
// reports the session's windows and layouts as TmuxEvents, carries each pane's output to the pane
// that shows it (PaneEndpoint), and turns the app's actions into tmux commands.
//
// Threads: everything the server sends is handled on the SSH session's thread; the app's calls
// may come from any thread and never wait for the server. Events and pane output are delivered
// without the link's lock held, so a pane's emulator that answers a terminal query (a write back
// into the link) never waits on the link.

#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/Written.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"
#include "zelvik/transport/tmux/ControlProtocol.h"

#include "core_api/wire/records/TmuxRecords.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::ssh {
class SshSession;
}

namespace zelvik::tmux {

// Where the link delivers one pane's screen: the listener of the pane's terminal session.
class PaneEndpoint final {
public:
    using ResizeEmulator = std::function<void(uint16_t cols, uint16_t rows)>;
    PaneEndpoint(transport::SessionListener &listener, ResizeEmulator resize);

    // The pane's current screen, as tmux drew it; the pane's output follows from then on.
    void deliverScreen(uint16_t cols, uint16_t rows, const std::string &screen);
    void deliver(std::string_view bytes);
    void resizeEmulator(uint16_t cols, uint16_t rows);
    // Ends the pane's session once: later calls and deliveries do nothing.
    void end(std::optional<std::string> error);
    bool isReady();

private:
    // Held while the listener is called; the flags are read without it, so a write that the
    // pane's emulator makes while the link waits for that emulator never waits here.
    std::mutex _mutex;
    transport::SessionListener *_listener;
    ResizeEmulator _resize;
    std::atomic<bool> _ready{false};
    std::atomic<bool> _ended{false};
};

struct LinkOptions {
    ssh::SshOpenConfig ssh; // where to connect; the link sets the command it runs
    std::optional<std::string> resume;
    bool reconnecting = false; // attach only: a session that is gone ends the link
    uint16_t cols = 80;
    uint16_t rows = 24;
};

class TmuxLink final : private transport::SessionListener {
public:
    // Called on the link's thread; false when nobody listens any more.
    using Emit = std::function<bool(wire::TmuxEvent)>;
    // Called once, last, on the link's thread, after the final `ended` event.
    using Finished = std::function<void()>;

    TmuxLink(LinkOptions options, Emit emit, Finished finished);
    ~TmuxLink() override;
    TmuxLink(const TmuxLink &) = delete;
    TmuxLink &operator=(const TmuxLink &) = delete;

    void start();

    void split(uint32_t pane, bool vertical);
    void newWindow(std::optional<uint32_t> pane);
    void killPane(uint32_t pane);
    // The size in cells of the view that shows a pane: the window is sized so that its panes
    // fill their views.
    void paneRoom(uint32_t pane, uint16_t cols, uint16_t rows);
    // Leaves the tmux session running; the link ends.
    void detach();
    // Ends the tmux session on the server; the link ends.
    void kill();
    // A round trip to tmux; `done` gets false when the link ends first. A connection that shows
    // no sign of life within `waitMs` ends as lost.
    void check(uint64_t waitMs, std::function<void(bool)> done);
    void paneCommands(std::function<void(std::vector<wire::TmuxPaneCommand>)> done);

    // A pane's terminal session joins: it gets the pane's screen, then its output.
    void openPane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint);
    void closePane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint);
    // Bytes typed into a pane, sent as keys (send-keys -H).
    // Stops at the first piece the connection refuses (the server stopped reading) and says so.
    transport::Written writePane(uint32_t pane, std::string_view bytes);
    void checkAlive(uint64_t limitMs);
    // The pane's size in the latest layout.
    std::optional<std::pair<uint16_t, uint16_t>> paneSize(uint32_t pane) const;

private:
    enum class Phase { Connecting, Probing, Starting, Attached, Finished };
    using Reply = std::function<void(bool ok, const std::string &body)>;

    struct Window {
        std::string name;
        std::string layoutText;
        std::optional<wire::TmuxCell> layout;
        std::optional<uint32_t> activePane;
        bool announced = false;
    };

    // SSH session reports, on its thread.
    void onStage(const std::string &text) override;
    void onConnected() override;
    void onOutput(std::string_view bytes) override;
    void onBanner(const std::string &host, const std::string &text) override;
    bool onHostKeyRequest(const transport::HostKeyRequest &request) override;
    bool onPromptRequest(const transport::PromptRequest &request) override;
    bool onDeviceSignRequest(const transport::DeviceSignRequest &request) override;
    void onClosed(const transport::SessionEnd &end) override;

    void handle(ControlMessage &message);
    void probed();
    void attached(const std::string &sessionId, const std::string &name);
    void notification(const std::string &name, const std::string &args);
    void refreshWindows();
    void windowsListed(const std::string &body);
    void layoutChanged(uint32_t window, const std::string &layoutText);
    void windowClosed(uint32_t window);
    void closeVanishedPanes();
    void capturePane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint, bool withHistory);
    void fitWindow(uint32_t window);
    // Sends one command line; `reply` gets its answer (false and empty when the link ends).
    // A command the connection refuses is answered as failed at once.
    transport::Written send(const std::string &command, Reply reply = {});
    void finish(wire::TmuxEventEnded ended);
    bool emit(wire::TmuxEvent event);

    LinkOptions _options;
    Emit _emit;
    Finished _finished;
    std::unique_ptr<ssh::SshSession> _ssh;
    ssh::SshSession *_session = nullptr; // the same, for calls while _ssh is being destroyed
    // The link's thread only.
    ControlReader _reader;
    bool _sessionsChanged = false; // the last notification was %sessions-changed

    mutable std::mutex _mutex;
    Phase _phase = Phase::Connecting;
    std::deque<Reply> _pending;
    bool _userEnding = false;
    bool _resumed = false;
    bool _exitSeen = false;
    std::string _sessionId; // "$N"
    std::vector<std::string> _preamble;
    std::map<uint32_t, Window> _windows;
    std::optional<uint32_t> _activeWindow;
    std::map<uint32_t, std::pair<uint16_t, uint16_t>> _paneSizes;
    std::map<uint32_t, std::pair<uint16_t, uint16_t>> _rooms;
    std::map<uint32_t, std::shared_ptr<PaneEndpoint>> _endpoints;
};

// Parses the lines of "list-windows" in the link's format; exposed for tests.
struct ListedWindow {
    uint32_t window = 0;
    bool active = false;
    std::optional<uint32_t> activePane;
    std::string layout;
    std::string name;
};
std::vector<ListedWindow> parseWindowList(std::string_view body);
// The text that redraws a pane from "capture-pane -p -e" lines and the cursor; exposed for tests.
std::string paneScreen(std::string_view captured, uint16_t rows, uint16_t cursorX, uint16_t cursorY, bool alternate);
// The window size that gives each pane of `layout` the room in `rooms` (panes without one keep
// their size); exposed for tests.
std::pair<uint16_t, uint16_t> windowSizeFor(const wire::TmuxCell &layout,
                                            const std::map<uint32_t, std::pair<uint16_t, uint16_t>> &rooms);

} // namespace zelvik::tmux
