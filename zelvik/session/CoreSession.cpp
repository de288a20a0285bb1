#include "zelvik/session/CoreSession.h"

#include "zelvik/WorkerPool.h"
#include "zelvik/session/FramePacer.h"
#include "zelvik/session/SessionRegistry.h"

namespace zelvik::session {

namespace {
term::Theme::Rgb rgbOf(const std::vector<uint8_t> &bytes, size_t at = 0)
{
    if (bytes.size() < at + 3) return {};
    return {bytes[at], bytes[at + 1], bytes[at + 2]};
}
constexpr size_t kMaxRememberedSecrets = 8;
} // namespace

CoreSession::CoreSession(uint64_t id, uint16_t cols, uint16_t rows, uint32_t scrollback, bool watchCommands, Sink sink)
    : _id(id), _sink(std::move(sink)), _emulator(cols ? cols : 80, rows ? rows : 24, scrollback),
      _watchCommands(watchCommands)
{
    _emulator.setListener(this);
}

CoreSession::~CoreSession()
{
    // Ending the transport joins its thread; it reports onClosed first if it still ran.
    _transport = std::monostate{};
    stopFeeding();
}

void CoreSession::startSsh(ssh::SshOpenConfig config)
{
    auto transport = std::make_unique<ssh::SshSession>(std::move(config), static_cast<ssh::SessionListener &>(*this));
    auto *raw = transport.get();
    {
        std::lock_guard lock(_mutex);
        _transport = std::move(transport);
    }
    raw->start();
}

void CoreSession::startLocal(ssh::LocalShellConfig config)
{
    auto transport = std::make_unique<ssh::LocalPtySession>(std::move(config),
                                                            static_cast<ssh::SessionListener &>(*this));
    auto *raw = transport.get();
    {
        std::lock_guard lock(_mutex);
        _transport = std::move(transport);
    }
    raw->start();
}

bool CoreSession::isSsh() const
{
    std::lock_guard lock(_mutex);
    return std::holds_alternative<std::unique_ptr<ssh::SshSession>>(_transport);
}

CoreSession::RemoteRun CoreSession::runRemoteCommand(ssh::RemoteCommand command, ssh::RemoteCommandDone done)
{
    std::lock_guard lock(_mutex);
    auto *ssh = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport);
    if (!ssh) return RemoteRun::NotSsh;
    return (*ssh)->runCommand(std::move(command), std::move(done)) ? RemoteRun::Started : RemoteRun::NotConnected;
}

void CoreSession::transportWrite(std::string_view bytes)
{
    if (auto *s = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport)) (*s)->write(bytes);
    else if (auto *l = std::get_if<std::unique_ptr<ssh::LocalPtySession>>(&_transport)) (*l)->write(bytes);
}

void CoreSession::write(std::string_view bytes)
{
    std::lock_guard lock(_mutex);
    // Typing brings a scrolled-back view to the live screen, as every terminal does.
    if (_emulator.viewOffset() != 0) {
        _emulator.scrollToBottom();
        scheduleFrame();
    }
    transportWrite(bytes);
}

bool CoreSession::writeSecret(std::string_view secret, std::string_view suffix)
{
    std::lock_guard lock(_mutex);
    if (_ended || std::holds_alternative<std::monostate>(_transport)) return false;
    if (!secret.empty()) {
        if (_typedSecrets.size() == kMaxRememberedSecrets) _typedSecrets.erase(_typedSecrets.begin());
        _typedSecrets.emplace_back(secret);
    }
    std::string bytes(secret);
    bytes.append(suffix);
    transportWrite(bytes);
    return true;
}

void CoreSession::resize(uint16_t cols, uint16_t rows)
{
    if (cols == 0 || rows == 0) return;
    std::lock_guard lock(_mutex);
    if (_emulator.cols() == cols && _emulator.rows() == rows) return;
    _emulator.resize(cols, rows);
    if (auto *s = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport)) (*s)->resize(cols, rows);
    else if (auto *l = std::get_if<std::unique_ptr<ssh::LocalPtySession>>(&_transport)) (*l)->resize(cols, rows);
    scheduleFrame();
}

void CoreSession::setAway(bool away)
{
    const bool was = _away.exchange(away);
    if (was && !away) {
        // Back in view: the app gets the whole screen as it is now.
        std::lock_guard order(_frameOrder);
        std::vector<uint8_t> frame;
        {
            std::lock_guard lock(_mutex);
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
    std::lock_guard lock(_mutex);
    _emulator.setTheme(t);
}

void CoreSession::setScrollback(uint32_t lines)
{
    std::lock_guard lock(_mutex);
    _emulator.setScrollback(lines);
    scheduleFrame();
}

void CoreSession::setCellPixels(uint16_t width, uint16_t height)
{
    std::lock_guard lock(_mutex);
    _emulator.setCellPixels(width, height);
}

void CoreSession::watchCommands(bool watch) { _watchCommands = watch; }

void CoreSession::close()
{
    if (auto *s = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport)) (*s)->close();
    else if (auto *l = std::get_if<std::unique_ptr<ssh::LocalPtySession>>(&_transport)) (*l)->close();
}

void CoreSession::checkAlive(uint64_t limitMs)
{
    std::lock_guard lock(_mutex);
    if (auto *s = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport)) (*s)->checkAlive(limitMs);
}

std::optional<std::vector<uint8_t>> CoreSession::redrawNow()
{
    std::vector<uint8_t> frame;
    std::lock_guard lock(_mutex);
    _emulator.fullFrame(frame);
    return frame;
}

std::optional<std::vector<uint8_t>> CoreSession::scrollNow(int32_t delta)
{
    std::vector<uint8_t> frame;
    std::lock_guard lock(_mutex);
    if (!_emulator.scrollView(delta) || !_emulator.takeFrame(frame)) return std::nullopt;
    return frame;
}

void CoreSession::flushFrame()
{
    std::lock_guard order(_frameOrder);
    std::vector<uint8_t> frame;
    bool output = false;
    {
        std::lock_guard lock(_mutex);
        if (_away) {
            output = _outputWhileAway;
            _outputWhileAway = false;
        } else if (!_emulator.takeFrame(frame)) {
            return;
        }
    }
    if (output) send(wire::TerminalEventOutput{});
    else if (!frame.empty()) send(wire::TerminalEventFrame{std::move(frame)});
}

std::optional<wire::ConnectionDetails> CoreSession::connectionDetails() const
{
    std::lock_guard lock(_mutex);
    auto *s = std::get_if<std::unique_ptr<ssh::SshSession>>(&_transport);
    if (!s) return std::nullopt;
    const auto details = (*s)->connectionDetails();
    if (!details) return std::nullopt;
    wire::ConnectionDetails out;
    if (!details->kex.empty()) out.kex = details->kex;
    out.postQuantum = details->postQuantum;
    if (!details->serverSoftware.empty()) out.serverSoftware = details->serverSoftware;
    return out;
}

bool CoreSession::asksSecret()
{
    std::lock_guard lock(_mutex);
    if (auto *l = std::get_if<std::unique_ptr<ssh::LocalPtySession>>(&_transport); l && (*l)->asksSecret()) return true;
    return _emulator.asksSecret();
}

wire::ShellCommand CoreSession::toWire(const term::ShellCommandInfo &info)
{
    return {info.command, info.exitCode, info.durationMs, info.running};
}

void CoreSession::send(wire::TerminalEvent event) { _sink.send(event); }

void CoreSession::scheduleFrame() { FramePacer::shared().markDirty(weak_from_this()); }

// ---- transport reports ----

void CoreSession::onStage(const std::string &text) { send(wire::TerminalEventStage{text}); }

void CoreSession::onConnected() { send(wire::TerminalEventConnected{}); }

void CoreSession::onOutput(std::string_view bytes)
{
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
        std::lock_guard lock(_mutex);
        _emulator.feed(bytes);
        if (_away) _outputWhileAway = true;
        scheduleFrame();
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
    if (_feeder.joinable()) _feeder.join();
}

void CoreSession::onBanner(const std::string &host, const std::string &text)
{
    send(wire::TerminalEventBanner{host, text});
}

bool CoreSession::onHostKeyRequest(const ssh::HostKeyRequest &r)
{
    return _sink.send(
        wire::TerminalEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
}

bool CoreSession::onPromptRequest(const ssh::PromptRequest &r)
{
    wire::TerminalEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
    for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
    return _sink.send(event);
}

bool CoreSession::onDeviceSignRequest(const ssh::DeviceSignRequest &r)
{
    return _sink.send(wire::TerminalEventDeviceSignRequest{r.requestId, r.keyRef, r.publicKey, r.login,
                                                           std::vector<uint8_t>(r.data.begin(), r.data.end())});
}

void CoreSession::onClosed(const ssh::SessionEnd &end)
{
    if (_ended.exchange(true)) return;
    // The last output goes to the screen before the final frame.
    stopFeeding();
    flushFrame();
    send(wire::TerminalEventClosed{end.error});
    _sink.close();
    // The transport's thread is inside this call: let another thread drop the session.
    WorkerPool::shared().post([id = _id] { SessionRegistry::shared().remove(id); });
}

// ---- emulator reports (the lock is held) ----

void CoreSession::replyToHost(std::string_view bytes) { transportWrite(bytes); }
void CoreSession::titleChanged(std::string_view title) { send(wire::TerminalEventTitle{std::string(title)}); }
void CoreSession::bell() { send(wire::TerminalEventBell{}); }
void CoreSession::notice(std::string_view title, std::string_view body)
{
    send(wire::TerminalEventNotice{std::string(title), std::string(body)});
}
void CoreSession::progress(uint8_t state, uint8_t value) { send(wire::TerminalEventProgress{state, value}); }
void CoreSession::clipboardSetRequested(std::string_view text)
{
    send(wire::TerminalEventClipboard{std::string(text)});
}

void CoreSession::commandStarted(std::string_view command)
{
    if (!_watchCommands || command.empty()) return;
    for (const auto &secret : _typedSecrets)
        if (command.find(secret) != std::string_view::npos) return;
    send(wire::TerminalEventCommand{std::string(command), true});
}

void CoreSession::commandEnded(const std::optional<std::string> &command, std::optional<int32_t> exitCode,
                               uint64_t durationMs)
{
    std::optional<std::string> shown = command;
    if (shown)
        for (const auto &secret : _typedSecrets)
            if (shown->find(secret) != std::string::npos) shown.reset();
    send(wire::TerminalEventCommandEnded{shown, exitCode, durationMs});
}

} // namespace zelvik::session
