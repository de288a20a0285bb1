#pragma once

#include "zelvik/Implement.h"
#include "zelvik/crypto/SecureBytes.h"
#include "zelvik/session/ScreenLock.h"
#include "zelvik/terminal/Emulator.h"
#include "zelvik/terminal/EmulatorListener.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/Transport.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ShellRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::session {

// One live terminal session of the core: a transport (an SSH connection, a local shell, …) feeding
// our emulator, whose frames and happenings go to the app's event stream. The transport hands what
// it reads to the session's feed thread, which emulates it in slices; the app's calls read and
// steer the emulator; the frame pacer takes frames. The screen lock guards the emulator for all
// three and lets calls in between two slices. Bytes for the transport (typing, answers to the
// terminal's queries) need no lock: the transport is set once, when the session is made, and
// takes writes from any thread.
class CoreSession final : public std::enable_shared_from_this<CoreSession>,
                          private transport::SessionListener,
                          private term::EmulatorListener {
public:
    using Sink = TypedSink<wire::TerminalEvent>;
    // Builds the session's transport, not yet started, reporting to the listener it is given.
    using Opener = std::function<std::unique_ptr<transport::Transport>(transport::SessionListener &)>;

    CoreSession(uint64_t id, uint16_t cols, uint16_t rows, uint32_t scrollback, bool watchCommands, Sink sink,
                const Opener &open);
    ~CoreSession() override;
    CoreSession(const CoreSession &) = delete;
    CoreSession &operator=(const CoreSession &) = delete;

    uint64_t id() const { return _id; }
    // Starts the transport; a session closed before it starts ends at once.
    void start();

    // Typing: goes to the transport at once, never waiting for the emulator, and brings a
    // scrolled-back view to the live screen before the next frame. Bytes the transport refuses
    // (its peer stopped reading) are told on the stream as a notice titled
    // wire::kInputRefusedTitle.
    void write(std::string_view bytes);
    // Types a secret the user keeps in the vault: it never counts as a typed command line, and
    // the session's own copies of it live in guarded memory.
    bool writeSecret(const crypto::SecureBytes &secret, std::string_view suffix);
    void resize(uint16_t cols, uint16_t rows);
    void setAway(bool away);
    void setTheme(const wire::TerminalTheme &theme);
    void setScrollback(uint32_t lines);
    void setCellPixels(uint16_t width, uint16_t height);
    void watchCommands(bool watch);
    void close();
    bool isOpen() const { return !_ended; }
    // Checks the connection now; one that shows no sign of life within the limit ends as lost.
    void checkAlive(uint64_t limitMs);

    std::optional<std::vector<uint8_t>> redrawNow();
    std::optional<std::vector<uint8_t>> scrollNow(int32_t delta);
    // Sends the pending frame (or, while away, an output note); called by the frame pacer.
    // `held`: synchronized output holds back a changed screen, and nothing else will ask again
    // when the hold ends without output (at its cap), so the pacer must.
    enum class Flush { nothing, sent, held };
    Flush flushFrame();

    // Told after output was emulated, after a resize and when the session ends, on the thread
    // that did it (possibly under the screen lock): it must return at once and take no lock of
    // the session. So a reader of the screen beside the app's frames (a share) looks when there
    // is something to see, not on a timer.
    using ScreenWatcher = std::function<void()>;
    uint64_t watchScreen(ScreenWatcher watcher);
    void unwatchScreen(uint64_t watch);

    // Everything else the app asks of the screen runs under the screen lock.
    template<class F> auto withEmulator(F &&f)
    {
        auto lock = lockScreen();
        return f(_emulator);
    }
    std::optional<wire::ConnectionDetails> connectionDetails() const;

    // Whether the transport can run commands beside the terminal (SSH can).
    bool runsCommands() const { return _transport->runsCommands(); }
    bool isLocal() const { return _transport->isLocal(); }
    // Runs a command on the session's server over its own connection; `done` is called only when
    // the answer is Started (see Transport::runCommand).
    transport::Transport::CommandStart runRemoteCommand(transport::RemoteCommand command,
                                                        transport::RemoteCommandDone done);
    // Runs a task on the session's own SSH connection (see Transport::runOnConnection).
    bool runOnConnection(transport::ConnectionTask task) { return _transport->runOnConnection(std::move(task)); }
    bool asksSecret();

    static wire::ShellCommand toWire(const term::ShellCommandInfo &info);

private:
    // Transport reports, on its thread.
    void onStage(const std::string &text) override;
    void onConnected() override;
    void onOutput(std::string_view bytes) override;
    void onBanner(const std::string &host, const std::string &text) override;
    bool onHostKeyRequest(const transport::HostKeyRequest &request) override;
    bool onPromptRequest(const transport::PromptRequest &request) override;
    bool onDeviceSignRequest(const transport::DeviceSignRequest &request) override;
    void onClosed(const transport::SessionEnd &end) override;

    // Emulator reports, inside feed (the lock is held).
    void replyToHost(std::string_view bytes) override;
    void titleChanged(std::string_view title) override;
    void bell() override;
    void notice(std::string_view title, std::string_view body) override;
    void progress(uint8_t state, uint8_t value) override;
    void programStatus(const term::EmulatorListener::ProgramStatus &status) override;
    void clipboardSetRequested(std::string_view text) override;
    void commandStarted(std::string_view command) override;
    void commandEnded(const std::optional<std::string> &command, std::optional<int32_t> exitCode,
                      uint64_t durationMs) override;

    void send(wire::TerminalEvent event);
    void answerWritten(transport::Written written, size_t size);
    void scheduleFrame();
    void tellScreenWatchers();
    // Takes the screen lock for a call, first bringing the view to the live screen if the user
    // typed since the lock was last held.
    std::unique_lock<ScreenLock> lockScreen();
    void followTyping();
    // The feed thread: runs the emulator over the output that the transport has read, so that
    // the transport goes on reading meanwhile.
    void feedLoop();
    // Lets the feed thread finish the output already read, then ends it.
    void stopFeeding();

    // What the feed thread emulates under one holding of the screen lock: small enough that a
    // call waiting for the lock waits well under a millisecond.
    static constexpr size_t kFeedSlice = 16 * 1024;

    const uint64_t _id;
    Sink _sink;
    ScreenLock _screen;
    // Held from taking a frame until it is sent, so frames leave in the order they were made.
    std::mutex _frameOrder;
    term::Emulator _emulator;
    // Set by the constructor and dropped by the destructor only, so any thread may use it.
    std::unique_ptr<transport::Transport> _transport;
    std::atomic<bool> _typed{false};
    std::atomic<bool> _refusing{false}; // the last write was refused and the stream was told
    std::atomic<bool> _away{false};
    std::atomic<bool> _watchCommands;
    std::atomic<bool> _ended{false};
    bool _outputWhileAway = false;
    // Output read but not yet fed; bounded, so that a flood still waits for the emulator and
    // an interrupt typed meanwhile takes effect soon.
    static constexpr size_t kMaxPendingOutput = 256 * 1024;
    std::mutex _pendingMutex;
    std::condition_variable _pendingReady;
    std::condition_variable _pendingRoom;
    std::string _pending;
    bool _stopFeeding = false;
    std::thread _feeder;
    // The transport's end and the destructor may both stop the feed thread.
    std::mutex _feederJoin;
    // Screen watchers by their number; the feed path asks the flag before taking the lock.
    std::mutex _watchersMutex;
    std::vector<std::pair<uint64_t, ScreenWatcher>> _screenWatchers;
    uint64_t _lastWatch = 0;
    std::atomic<bool> _watched{false};
    // Secrets typed through writeSecret: a command line holding one never reaches the history.
    std::mutex _secretsMutex;
    std::vector<crypto::SecureBytes> _typedSecrets;
};

} // namespace zelvik::session
