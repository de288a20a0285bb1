#include "zelvik/session/CoreSession.h"

#include "core_api/wire/InputRefusal.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/session/FramePacer.h"
#include "zelvik/session/SessionRegistry.h"
#include "zelvik/session/SessionTaps.h"
#include "zelvik/transport/SessionInbox.h"

#include <cstring>

namespace zelvik::session {

namespace {
term::Theme::Rgb rgbOf(const std::vector<uint8_t> &bytes, size_t at = 0)
{
    if (bytes.size() < at + 3) return {};
    return {bytes[at], bytes[at + 1], bytes[at + 2]};
}
constexpr size_t kMaxRememberedSecrets = 8;
} // namespace

CoreSession::CoreSession(uint64_t id, uint16_t cols, uint16_t rows, uint32_t scrollback, bool watchCommands, Sink sink,
                         const Opener &open)
    : _id(id), _sink(std::move(sink)), _emulator(cols ? cols : 80, rows ? rows : 24, scrollback),
      _watchCommands(watchCommands)
{
    _emulator.setListener(this);
    _transport = open(static_cast<transport::SessionListener &>(*this));
}

CoreSession::~CoreSession()
{
    // The feed thread goes first, as it answers the terminal's queries through the transport.
    // Ending the transport then joins its thread; it reports onClosed first if it still ran.
    stopFeeding();
    _transport.reset();
}

void CoreSession::start() { _transport->start(); }

transport::Transport::CommandStart CoreSession::runRemoteCommand(transport::RemoteCommand command,
                                                                 transport::RemoteCommandDone done)
{
    return _transport->runCommand(std::move(command), std::move(done));
}

std::unique_lock<ScreenLock> CoreSession::lockScreen()
{
    std::unique_lock lock(_screen);
    followTyping();
    return lock;
}

void CoreSession::followTyping()
{
    // Typing brings a scrolled-back view to the live screen, as every terminal does.
    if (_typed.exchange(false) && _emulator.viewOffset() != 0) {
        _emulator.scrollToBottom();
        scheduleFrame();
    }
}

void CoreSession::write(std::string_view bytes)
{
    if (_watchCommands) {
        // Noted before it goes out, while the cursor still stands where the typing begins.
        std::lock_guard lock(_screen);
        _emulator.noteTyped(bytes);
    }
    // Whether the keys answer a secret prompt is read before they go out: once written, the
    // program may have read them and turned its echo back on already.
    auto tap = SessionTaps::shared().find(_id);
    const bool recorded = tap && tap->wantsInput() && !asksSecret();
    answerWritten(_transport->write(bytes), bytes.size());
    if (recorded) tap->input(bytes);
    // Whoever holds the screen next moves the view; the frame pacer is woken for it.
    if (!_typed.exchange(true)) scheduleFrame();
}

bool CoreSession::writeSecret(const crypto::SecureBytes &secret, std::string_view suffix)
{
    if (_ended) return false;
    if (!secret.empty()) {
        std::lock_guard lock(_secretsMutex);
        if (_typedSecrets.size() == kMaxRememberedSecrets) _typedSecrets.erase(_typedSecrets.begin());
        _typedSecrets.push_back(secret.clone());
    }
    crypto::SecureBytes bytes(secret.size() + suffix.size());
    if (!secret.empty()) std::memcpy(bytes.data(), secret.data(), secret.size());
    if (!suffix.empty()) std::memcpy(bytes.data() + secret.size(), suffix.data(), suffix.size());
    const transport::Written written = _transport->write(bytes.text());
    answerWritten(written, bytes.size());
    return written == transport::Written::Taken;
}

void CoreSession::answerWritten(transport::Written written, size_t size)
{
    if (written == transport::Written::Taken) {
        _refusing.store(false);
        return;
    }
    // A paste refused in many pieces is told once; a write taken again ends the run.
    if (_refusing.exchange(true)) return;
    const std::string count = std::to_string(size);
    const std::string body = written == transport::Written::Full
        ? "The server is not reading: " + count + " bytes were not sent. Send them again once it reads."
        : "More than " + std::to_string(transport::SessionInbox::kWaitingLimit >> 20) +
            " MiB cannot wait for the server at once: " + count + " bytes were not sent.";
    send(wire::TerminalEventNotice{std::string(wire::kInputRefusedTitle), body});
}

void CoreSession::resize(uint16_t cols, uint16_t rows)
{
    if (cols == 0 || rows == 0) return;
    auto lock = lockScreen();
    if (_emulator.cols() == cols && _emulator.rows() == rows) return;
    _emulator.resize(cols, rows);
    if (auto tap = SessionTaps::shared().find(_id)) tap->resized(cols, rows);
    // Under the lock, so that the transport learns sizes in the order the emulator took them.
    _transport->resize(cols, rows);
    scheduleFrame();
    tellScreenWatchers();
}

void CoreSession::setAway(bool away)
{
    const bool was = _away.exchange(away);
    if (was && !away) {
        // Back in view: the app gets the whole screen as it is now.
        std::lock_guard order(_frameOrder);
        std::vector<uint8_t> frame;
        {
            auto lock = lockScreen();
            _emulator.fullFrame(frame);
            _outputWhileAway = false;
        }
        send(wire::TerminalEventFrame{std::move(frame)});
    }
}

void CoreSession::setTheme(const wire::TerminalTheme &theme)
{
    term::Theme t;
    t.foreground = rgbOf(theme.foreground);
    t.background = rgbOf(theme.background);
    t.cursor = rgbOf(theme.cursor);
    for (size_t i = 0; i < t.palette.size(); ++i) t.palette[i] = rgbOf(theme.palette, i * 3);
    auto lock = lockScreen();
    _emulator.setTheme(t);
}

void CoreSession::setScrollback(uint32_t lines)
{
    auto lock = lockScreen();
    _emulator.setScrollback(lines);
    scheduleFrame();
}

void CoreSession::setCellPixels(uint16_t width, uint16_t height)
{
    auto lock = lockScreen();
    _emulator.setCellPixels(width, height);
}

void CoreSession::watchCommands(bool watch) { _watchCommands = watch; }

void CoreSession::close() { _transport->close(); }

void CoreSession::checkAlive(uint64_t limitMs) { _transport->checkAlive(limitMs); }

std::optional<std::vector<uint8_t>> CoreSession::redrawNow()
{
    std::vector<uint8_t> frame;
    auto lock = lockScreen();
    _emulator.fullFrame(frame);
    return frame;
}

std::optional<std::vector<uint8_t>> CoreSession::scrollNow(int32_t delta)
{
    std::vector<uint8_t> frame;
    auto lock = lockScreen();
    if (!_emulator.scrollView(delta) || !_emulator.takeFrame(frame)) return std::nullopt;
    return frame;
}

CoreSession::Flush CoreSession::flushFrame()
{
    std::lock_guard order(_frameOrder);
    std::vector<uint8_t> frame;
    bool output = false;
    {
        auto lock = lockScreen();
        if (_away) {
            output = _outputWhileAway;
            _outputWhileAway = false;
        } else {
            // Asked before taking: a hold that reaches its cap in between lets the frame through.
            const bool held = _emulator.holdsFrames();
            if (!_emulator.takeFrame(frame)) return held && _emulator.frameDirty() ? Flush::held : Flush::nothing;
        }
    }
    const bool sent = output || !frame.empty();
    if (output) send(wire::TerminalEventOutput{});
    else if (!frame.empty()) send(wire::TerminalEventFrame{std::move(frame)});
    return sent ? Flush::sent : Flush::nothing;
}

std::optional<wire::ConnectionDetails> CoreSession::connectionDetails() const
{
    const auto details = _transport->connectionDetails();
    if (!details) return std::nullopt;
    wire::ConnectionDetails out;
    if (!details->kex.empty()) out.kex = details->kex;
    out.postQuantum = details->postQuantum;
    if (!details->serverSoftware.empty()) out.serverSoftware = details->serverSoftware;
    return out;
}

bool CoreSession::asksSecret()
{
    if (_transport->asksSecret()) return true;
    auto lock = lockScreen();
    return _emulator.asksSecret();
}

wire::ShellCommand CoreSession::toWire(const term::ShellCommandInfo &info)
{
    return {info.command, info.exitCode, info.durationMs, info.running};
}

void CoreSession::send(wire::TerminalEvent event) { _sink.send(event); }

void CoreSession::scheduleFrame() { FramePacer::shared().markDirty(weak_from_this()); }

uint64_t CoreSession::watchScreen(ScreenWatcher watcher)
{
    std::lock_guard lock(_watchersMutex);
    _screenWatchers.emplace_back(++_lastWatch, std::move(watcher));
    _watched.store(true, std::memory_order_release);
    return _lastWatch;
}

void CoreSession::unwatchScreen(uint64_t watch)
{
    std::lock_guard lock(_watchersMutex);
    std::erase_if(_screenWatchers, [watch](const auto &w) { return w.first == watch; });
    _watched.store(!_screenWatchers.empty(), std::memory_order_release);
}

void CoreSession::tellScreenWatchers()
{
    if (!_watched.load(std::memory_order_acquire)) return;
    std::lock_guard lock(_watchersMutex);
    for (const auto &[watch, watcher] : _screenWatchers) watcher();
}

// ---- transport reports ----

void CoreSession::onStage(const std::string &text) { send(wire::TerminalEventStage{text}); }

void CoreSession::onConnected() { send(wire::TerminalEventConnected{}); }

void CoreSession::onOutput(std::string_view bytes)
{
    if (auto tap = SessionTaps::shared().find(_id)) tap->output(bytes);
    std::unique_lock lock(_pendingMutex);
    _pendingRoom.wait(lock, [&] { return _pending.size() < kMaxPendingOutput || _stopFeeding; });
    if (_stopFeeding) return;
    if (!_feeder.joinable()) _feeder = std::thread([this] { feedLoop(); });
    const bool wake = _pending.empty();
    _pending.append(bytes);
    lock.unlock();
    if (wake) _pendingReady.notify_one();
}

void CoreSession::feedLoop()
{
    std::string bytes;
    for (;;) {
        {
            std::unique_lock lock(_pendingMutex);
            _pendingReady.wait(lock, [&] { return !_pending.empty() || _stopFeeding; });
            if (_pending.empty()) return;
            bytes.swap(_pending);
            _pending.clear();
        }
        _pendingRoom.notify_all();
        // The parser keeps its state between slices as it does between reads, so a slice may end
        // anywhere; a frame taken in between shows the screen as it stands then.
        const std::string_view all(bytes);
        for (size_t at = 0; at < all.size(); at += kFeedSlice) {
            {
                auto lock = _screen.lockAfterCalls();
                followTyping();
                _emulator.feed(all.substr(at, kFeedSlice));
                if (_away) _outputWhileAway = true;
                scheduleFrame();
            }
            tellScreenWatchers();
        }
    }
}

void CoreSession::stopFeeding()
{
    {
        std::lock_guard lock(_pendingMutex);
        _stopFeeding = true;
    }
    _pendingReady.notify_all();
    _pendingRoom.notify_all();
    std::lock_guard join(_feederJoin);
    if (_feeder.joinable()) _feeder.join();
}

void CoreSession::onBanner(const std::string &host, const std::string &text)
{
    send(wire::TerminalEventBanner{host, text});
}

bool CoreSession::onHostKeyRequest(const transport::HostKeyRequest &r)
{
    return _sink.send(
        wire::TerminalEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
}

bool CoreSession::onPromptRequest(const transport::PromptRequest &r)
{
    wire::TerminalEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
    for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
    return _sink.send(event);
}

bool CoreSession::onDeviceSignRequest(const transport::DeviceSignRequest &r)
{
    return _sink.send(wire::TerminalEventDeviceSignRequest{r.requestId, r.keyRef, r.publicKey, r.login,
                                                           std::vector<uint8_t>(r.data.begin(), r.data.end())});
}

void CoreSession::onClosed(const transport::SessionEnd &end)
{
    if (_ended.exchange(true)) return;
    // The last output goes to the screen before the final frame.
    stopFeeding();
    flushFrame();
    tellScreenWatchers();
    if (auto tap = SessionTaps::shared().find(_id)) tap->ended();
    send(wire::TerminalEventClosed{end.error});
    _sink.close();
    // The transport's thread is inside this call: let another thread drop the session.
    WorkerPool::shared().post([id = _id] { SessionRegistry::shared().remove(id); });
}

// ---- emulator reports (the lock is held) ----

void CoreSession::replyToHost(std::string_view bytes) { _transport->write(bytes); }
void CoreSession::titleChanged(std::string_view title) { send(wire::TerminalEventTitle{std::string(title)}); }
void CoreSession::bell() { send(wire::TerminalEventBell{}); }
void CoreSession::notice(std::string_view title, std::string_view body)
{
    send(wire::TerminalEventNotice{std::string(title), std::string(body)});
}
void CoreSession::progress(uint8_t state, uint8_t value) { send(wire::TerminalEventProgress{state, value}); }
void CoreSession::programStatus(const term::EmulatorListener::ProgramStatus &status)
{
    send(wire::TerminalEventProgramStatus{status.state, status.kind, status.app, status.title, status.msg,
                                          status.progress});
}
void CoreSession::clipboardSetRequested(std::string_view text)
{
    send(wire::TerminalEventClipboard{std::string(text)});
}

void CoreSession::commandStarted(std::string_view command)
{
    if (!_watchCommands || command.empty()) return;
    std::lock_guard lock(_secretsMutex);
    for (const auto &secret : _typedSecrets)
        if (command.find(secret.text()) != std::string_view::npos) return;
    send(wire::TerminalEventCommand{std::string(command), true});
}

void CoreSession::commandEnded(const std::optional<std::string> &command, std::optional<int32_t> exitCode,
                               uint64_t durationMs)
{
    std::optional<std::string> shown = command;
    if (shown) {
        std::lock_guard lock(_secretsMutex);
        for (const auto &secret : _typedSecrets)
            if (shown->find(secret.text()) != std::string::npos) shown.reset();
    }
    send(wire::TerminalEventCommandEnded{shown, exitCode, durationMs});
}

} // namespace zelvik::session
