#pragma once

#include "zelvik/Implement.h"
#include "zelvik/transport/pty/LocalPtySession.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/SshSession.h"
#include "zelvik/terminal/Emulator.h"
#include "zelvik/terminal/EmulatorListener.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ShellRecords.h"
#include "core_api/wire/records/TerminalRecords.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace zelvik::session {

// One live terminal session of the core: a transport (an SSH connection or a local shell) feeding
// our emulator, whose frames and happenings go to the app's event stream. The transport's thread
// feeds the emulator; the app's calls read and steer it; the frame pacer takes frames. One mutex
// guards the emulator for all three.
class CoreSession final : public std::enable_shared_from_this<CoreSession>,
                          private ssh::SessionListener,
                          private term::EmulatorListener {
public:
    using Sink = TypedSink<wire::TerminalEvent>;

    CoreSession(uint64_t id, uint16_t cols, uint16_t rows, uint32_t scrollback, bool watchCommands, Sink sink);
    ~CoreSession() override;
    CoreSession(const CoreSession &) = delete;
    CoreSession &operator=(const CoreSession &) = delete;

    uint64_t id() const { return _id; }
    void startSsh(ssh::SshOpenConfig config);
    void startLocal(ssh::LocalShellConfig config);

    void write(std::string_view bytes);
    // Types a secret the user keeps in the vault: it never counts as a typed command line.
    bool writeSecret(std::string_view secret, std::string_view suffix);
    void resize(uint16_t cols, uint16_t rows);
    void setAway(bool away);
    void setTheme(const wire::TerminalTheme &theme);
    void setScrollback(uint32_t lines);
    void setCellPixels(uint16_t width, uint16_t height);
    void watchCommands(bool watch);
    void close();
    bool isOpen() const { return !_ended; }
    // Checks an SSH connection now; one that shows no sign of life within the limit ends as lost.
    void checkAlive(uint64_t limitMs);

    std::optional<std::vector<uint8_t>> redrawNow();
    std::optional<std::vector<uint8_t>> scrollNow(int32_t delta);
    // Sends the pending frame (or, while away, an output note); called by the frame pacer.
    void flushFrame();

    // Everything else the app asks of the screen runs under the session's lock.
    template<class F> auto withEmulator(F &&f)
    {
        std::lock_guard lock(_mutex);
        return f(_emulator);
    }
    std::optional<wire::ConnectionDetails> connectionDetails() const;

    bool isSsh() const;
    enum class RemoteRun { Started, NotSsh, NotConnected };
    // Runs a command on the server of an SSH session over the session's own connection; `done`
    // is called only when the answer is Started (see SshSession::runCommand).
    RemoteRun runRemoteCommand(ssh::RemoteCommand command, ssh::RemoteCommandDone done);
    bool asksSecret();

    static wire::ShellCommand toWire(const term::ShellCommandInfo &info);

private:
    // Transport reports, on its thread.
    void onStage(const std::string &text) override;
    void onConnected() override;
    void onOutput(std::string_view bytes) override;
    void onBanner(const std::string &host, const std::string &text) override;
    bool onHostKeyRequest(const ssh::HostKeyRequest &request) override;
    bool onPromptRequest(const ssh::PromptRequest &request) override;
    bool onDeviceSignRequest(const ssh::DeviceSignRequest &request) override;
    void onClosed(const ssh::SessionEnd &end) override;

    // Emulator reports, inside feed (the lock is held).
    void replyToHost(std::string_view bytes) override;
    void titleChanged(std::string_view title) override;
    void bell() override;
    void notice(std::string_view title, std::string_view body) override;
    void progress(uint8_t state, uint8_t value) override;
    void clipboardSetRequested(std::string_view text) override;
    void commandStarted(std::string_view command) override;
    void commandEnded(const std::optional<std::string> &command, std::optional<int32_t> exitCode,
                      uint64_t durationMs) override;

    void send(wire::TerminalEvent event);
    void transportWrite(std::string_view bytes);
    void scheduleFrame();
    // The feed thread: runs the emulator over the output that the transport has read, so that
    // the transport goes on reading meanwhile.
    void feedLoop();
    // Lets the feed thread finish the output already read, then ends it.
    void stopFeeding();

    const uint64_t _id;
    Sink _sink;
    mutable std::mutex _mutex;
    // Held from taking a frame until it is sent, so frames leave in the order they were made.
    std::mutex _frameOrder;
    term::Emulator _emulator;
    std::variant<std::monostate, std::unique_ptr<ssh::SshSession>, std::unique_ptr<ssh::LocalPtySession>> _transport;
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
    // Secrets typed through writeSecret: a command line holding one never reaches the history.
    std::vector<std::string> _typedSecrets;
};

} // namespace zelvik::session
