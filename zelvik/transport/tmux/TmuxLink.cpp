#include "zelvik/transport/tmux/TmuxLink.h"

#include "zelvik/transport/ssh/ErrorTexts.h"
#include "zelvik/transport/ssh/SshSession.h"
#include "zelvik/transport/tmux/TmuxScripts.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <variant>

namespace zelvik::tmux {

namespace {

constexpr std::string_view notInstalled = "tmux is not installed on this server";
// History lines a pane brings back when it opens (tmux keeps 2000 by default).
constexpr int historyLines = 10000;
// Keys per send-keys command: a line of about 1.5 KiB.
constexpr size_t keysPerCommand = 512;
constexpr size_t maxPreambleLines = 4096;
constexpr size_t maxPreambleLine = 4096;

template<class T> bool toNumber(std::string_view text, T &value)
{
    auto [next, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && next == text.data() + text.size() && !text.empty();
}

std::string_view field(std::string_view &rest)
{
    const size_t gap = rest.find(' ');
    const std::string_view out = rest.substr(0, gap);
    rest = gap == std::string_view::npos ? std::string_view() : rest.substr(gap + 1);
    return out;
}

// "@12", "%3" or "$4": the number after the sigil.
bool idNumber(std::string_view text, char sigil, uint32_t &value)
{
    return text.size() >= 2 && text[0] == sigil && toNumber(text.substr(1), value);
}

std::string paneTarget(uint32_t pane) { return "%" + std::to_string(pane); }

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> out;
    while (true) {
        const size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

void collectSizes(const wire::TmuxCell &cell, std::map<uint32_t, std::pair<uint16_t, uint16_t>> &out)
{
    if (cell.pane) out[*cell.pane] = {cell.cols, cell.rows};
    for (const auto &child : cell.children) collectSizes(child, out);
}

bool holdsPane(const wire::TmuxCell &cell, uint32_t pane)
{
    if (cell.pane) return *cell.pane == pane;
    return std::any_of(cell.children.begin(), cell.children.end(),
                       [pane](const wire::TmuxCell &child) { return holdsPane(child, pane); });
}

bool isShell(std::string_view command)
{
    if (!command.empty() && command.front() == '-') command.remove_prefix(1);
    static const std::set<std::string_view> shells = {"sh",     "bash",  "zsh",  "fish",   "dash", "ksh",
                                                      "mksh",   "tcsh",  "csh",  "ash",    "yash", "nu",
                                                      "elvish", "xonsh", "pwsh", "busybox"};
    return shells.count(command) != 0;
}

} // namespace

// ---- PaneEndpoint ----

PaneEndpoint::PaneEndpoint(transport::SessionListener &listener, ResizeEmulator resize)
    : _listener(&listener), _resize(std::move(resize))
{ }

void PaneEndpoint::deliverScreen(uint16_t cols, uint16_t rows, const std::string &screen)
{
    std::lock_guard lock(_mutex);
    if (_ended) return;
    if (_resize && cols > 0 && rows > 0) _resize(cols, rows);
    // Ready before the session reports itself connected: keys typed at once must reach tmux.
    const bool first = !_ready.exchange(true);
    if (first) _listener->onConnected();
    _listener->onOutput(screen);
}

void PaneEndpoint::deliver(std::string_view bytes)
{
    std::lock_guard lock(_mutex);
    if (_ended || !_ready) return; // before the screen arrives, the screen holds it already
    _listener->onOutput(bytes);
}

void PaneEndpoint::resizeEmulator(uint16_t cols, uint16_t rows)
{
    std::lock_guard lock(_mutex);
    if (_ended || !_resize || cols == 0 || rows == 0) return;
    _resize(cols, rows);
}

void PaneEndpoint::end(std::optional<std::string> error)
{
    std::lock_guard lock(_mutex);
    if (_ended) return;
    _ended = true;
    _listener->onClosed(transport::SessionEnd{std::move(error), std::nullopt});
}

bool PaneEndpoint::isReady() { return _ready && !_ended; }

// ---- parsing helpers ----

std::vector<ListedWindow> parseWindowList(std::string_view body)
{
    std::vector<ListedWindow> out;
    for (std::string_view line : splitLines(body)) {
        std::string_view rest = line;
        ListedWindow w;
        const std::string_view id = field(rest);
        const std::string_view active = field(rest);
        const std::string_view pane = field(rest);
        w.layout = std::string(field(rest));
        if (!idNumber(id, '@', w.window) || (active != "0" && active != "1")) continue;
        w.active = active == "1";
        if (uint32_t p = 0; idNumber(pane, '%', p)) w.activePane = p;
        w.name = cleanName(rest);
        out.push_back(std::move(w));
    }
    return out;
}

std::string paneScreen(std::string_view captured, uint16_t rows, uint16_t cursorX, uint16_t cursorY, bool alternate)
{
    std::string out = "\x1b[0m";
    if (alternate) out += "\x1b[?1049h";
    out += "\x1b[H\x1b[2J";
    // Lines from the oldest history line to the screen's last: those above the screen scroll
    // into the emulator's history, the last `rows` stay on the screen.
    const auto lines = splitLines(captured);
    for (size_t i = 0; i < lines.size(); ++i) {
        out.append(lines[i]);
        out += "\x1b[0m";
        if (i + 1 < lines.size()) out += "\r\n";
    }
    (void)rows;
    out += "\x1b[" + std::to_string(cursorY + 1) + ";" + std::to_string(cursorX + 1) + "H";
    return out;
}

std::pair<uint16_t, uint16_t> windowSizeFor(const wire::TmuxCell &cell,
                                            const std::map<uint32_t, std::pair<uint16_t, uint16_t>> &rooms)
{
    if (cell.pane) {
        auto it = rooms.find(*cell.pane);
        return it != rooms.end() ? it->second : std::pair<uint16_t, uint16_t>{cell.cols, cell.rows};
    }
    uint32_t along = 0;
    uint32_t across = 0;
    for (size_t i = 0; i < cell.children.size(); ++i) {
        const auto [cols, rows] = windowSizeFor(cell.children[i], rooms);
        // Cells side by side share a separator column; stacked ones a separator row.
        along += (cell.vertical ? rows : cols) + (i > 0 ? 1 : 0);
        across = std::max<uint32_t>(across, cell.vertical ? cols : rows);
    }
    along = std::min<uint32_t>(along, 10000);
    if (cell.vertical) return {static_cast<uint16_t>(across), static_cast<uint16_t>(along)};
    return {static_cast<uint16_t>(along), static_cast<uint16_t>(across)};
}

// ---- TmuxLink ----

TmuxLink::TmuxLink(LinkOptions options, Emit emit, Finished finished)
    : _options(std::move(options)), _emit(std::move(emit)), _finished(std::move(finished))
{
    // A plain shell on pipes: it answers the probe, then becomes "tmux -C" (exec), whose
    // protocol then runs over the same channel without a terminal in between.
    _options.ssh.command = "exec /bin/sh";
    _options.ssh.pseudoTerminal = false;
    transport::SessionListener &listener = *this;
    _ssh = std::make_unique<ssh::SshSession>(std::move(_options.ssh), listener);
    _session = _ssh.get();
}

// The SSH session goes first: its thread may still report its end, which uses the other members
// (and reaches the session through _session, as the unique pointer is already empty then).
TmuxLink::~TmuxLink() { _ssh.reset(); }

void TmuxLink::start() { _session->start(); }

bool TmuxLink::emit(wire::TmuxEvent event)
{
    const bool last = std::holds_alternative<wire::TmuxEventEnded>(event);
    if (_emit(std::move(event))) return true;
    // Nobody listens any more (the app gave up this attempt): let go of tmux, which keeps the
    // session, rather than hold a connection no one sees.
    if (!last) detach();
    return false;
}

void TmuxLink::onStage(const std::string &text) { emit(wire::TmuxEventStage{text}); }

void TmuxLink::onBanner(const std::string &host, const std::string &text) { emit(wire::TmuxEventBanner{host, text}); }

bool TmuxLink::onHostKeyRequest(const transport::HostKeyRequest &r)
{
    return emit(wire::TmuxEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
}

bool TmuxLink::onPromptRequest(const transport::PromptRequest &r)
{
    wire::TmuxEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
    for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
    return emit(event);
}

bool TmuxLink::onDeviceSignRequest(const transport::DeviceSignRequest &r)
{
    return emit(wire::TmuxEventDeviceSignRequest{r.requestId, r.keyRef, r.publicKey, r.login,
                                                 std::vector<uint8_t>(r.data.begin(), r.data.end())});
}

void TmuxLink::onConnected()
{
    emit(wire::TmuxEventStage{"Looking for tmux"});
    std::string script = "echo QV-LINK-BEGIN\n"
                         "if [ -n \"$TMUX\" ]; then echo QV-LINK-OWN; fi\n"
                         "if command -v tmux >/dev/null 2>&1; then echo QV-LINK-TMUX; fi\n";
    script += probeCommand() + "\n";
    script += "tmux list-sessions -F 'QV-LS #{session_id} #{session_name}' 2>/dev/null\n"
              "echo QV-LINK-END\n";
    std::lock_guard lock(_mutex);
    if (_phase != Phase::Connecting) return;
    _phase = Phase::Probing;
    _session->write(script);
}

void TmuxLink::onOutput(std::string_view bytes)
{
    auto messages = _reader.feed(bytes);
    for (auto &message : messages) handle(message);
}

void TmuxLink::handle(ControlMessage &m)
{
    Phase phase;
    {
        std::lock_guard lock(_mutex);
        phase = _phase;
    }
    switch (phase) {
    case Phase::Connecting:
    case Phase::Finished:
        return;
    case Phase::Probing:
        if (m.kind != ControlMessage::Kind::Line) return;
        if (m.data == "QV-LINK-END") probed();
        else if (_preamble.size() < maxPreambleLines) _preamble.push_back(m.data.substr(0, maxPreambleLine));
        return;
    case Phase::Starting:
        if (m.kind == ControlMessage::Kind::Line) {
            if (_preamble.size() < maxPreambleLines) _preamble.push_back(m.data.substr(0, maxPreambleLine));
        } else if (m.kind == ControlMessage::Kind::Reply && !m.fromClient && !m.ok) {
            // The attach or new-session command itself failed.
            const std::string why = cleanName(m.data.substr(0, m.data.find('\n')));
            if (_options.reconnecting) finish(wire::TmuxEventEnded{false, std::nullopt, "session gone"});
            else finish(wire::TmuxEventEnded{false, "tmux could not attach: " + why, std::nullopt});
        } else if (m.kind == ControlMessage::Kind::Notification && m.name == "session-changed") {
            std::string_view rest = m.args;
            const std::string id(field(rest));
            attached(id, std::string(rest));
        } else if (m.kind == ControlMessage::Kind::Notification && m.name == "exit") {
            finish(wire::TmuxEventEnded{false, "tmux ended before it attached", std::nullopt});
        }
        return;
    case Phase::Attached:
        break;
    }
    const bool sessionsChanged = _sessionsChanged;
    _sessionsChanged = false;
    switch (m.kind) {
    case ControlMessage::Kind::Line:
        return;
    case ControlMessage::Kind::Reply: {
        if (!m.fromClient) return;
        Reply reply;
        {
            std::lock_guard lock(_mutex);
            if (_pending.empty()) return;
            reply = std::move(_pending.front());
            _pending.pop_front();
        }
        if (reply) reply(m.ok, m.data);
        return;
    }
    case ControlMessage::Kind::Output: {
        std::shared_ptr<PaneEndpoint> endpoint;
        {
            std::lock_guard lock(_mutex);
            auto it = _endpoints.find(m.pane);
            if (it != _endpoints.end()) endpoint = it->second;
        }
        if (endpoint) endpoint->deliver(m.data);
        return;
    }
    case ControlMessage::Kind::Notification:
        if (m.name == "exit") {
            bool user;
            {
                std::lock_guard lock(_mutex);
                user = _userEnding;
            }
            // tmux reports the sessions changing right before it lets go of a client whose
            // session ended; a plain %exit means another client detached this one.
            if (user) finish(wire::TmuxEventEnded{false, std::nullopt, std::nullopt});
            else if (sessionsChanged) finish(wire::TmuxEventEnded{false, std::nullopt, "session gone"});
            else finish(wire::TmuxEventEnded{false, "tmux detached this link", std::nullopt});
            return;
        }
        if (m.name == "sessions-changed") _sessionsChanged = true;
        notification(m.name, m.args);
        return;
    }
}

void TmuxLink::probed()
{
    bool own = false;
    bool missing = true;
    std::string text;
    std::vector<std::pair<std::string, std::string>> sessions; // id, name
    for (const std::string &line : _preamble) {
        text += line;
        text += '\n';
        if (line == "QV-LINK-OWN") own = true;
        if (line == "QV-LINK-TMUX") missing = false;
        if (line.rfind("QV-LS ", 0) == 0) {
            std::string_view rest = std::string_view(line).substr(6);
            const std::string_view id = field(rest);
            if (uint32_t n = 0; idNumber(id, '$', n)) sessions.emplace_back(std::string(id), std::string(rest));
        }
    }
    _preamble.clear();
    if (own) {
        emit(wire::TmuxEventOwnTmux{});
        finish(wire::TmuxEventEnded{false, std::nullopt, "own tmux"});
        return;
    }
    if (missing) {
        const wire::TmuxProbe probe = parseProbe(text);
        emit(wire::TmuxEventMissing{probe.install, probe.os});
        finish(wire::TmuxEventEnded{false, std::string(notInstalled), "tmux missing"});
        return;
    }
    std::string command;
    if (_options.resume) {
        // By id: the name, which the server chose or another client gave, never reaches a
        // command line. A name shown without its control characters still finds its session.
        auto it = std::find_if(sessions.begin(), sessions.end(),
                               [&](const auto &s) { return s.second == *_options.resume; });
        if (it == sessions.end())
            it = std::find_if(sessions.begin(), sessions.end(),
                              [&](const auto &s) { return cleanName(s.second) == *_options.resume; });
        if (it != sessions.end()) {
            _resumed = true;
            emit(wire::TmuxEventStage{"Resuming session"});
            command = "exec tmux -C attach-session -t " + shellQuote(it->first);
        } else if (_options.reconnecting) {
            finish(wire::TmuxEventEnded{false, std::nullopt, "session gone"});
            return;
        } else {
            emit(wire::TmuxEventStage{"Starting session"});
            command = "exec tmux -C new-session -s " + shellQuote(tmuxArgument(*_options.resume));
        }
    } else {
        std::set<std::string> names;
        for (const auto &s : sessions) names.insert(s.second);
        unsigned n = 1;
        while (names.count("qv" + std::to_string(n))) ++n;
        emit(wire::TmuxEventStage{"Starting session"});
        command = "exec tmux -C new-session -s qv" + std::to_string(n);
    }
    std::lock_guard lock(_mutex);
    if (_phase != Phase::Probing) return;
    _phase = Phase::Starting;
    _session->write(command + "\n");
}

void TmuxLink::attached(const std::string &sessionId, const std::string &name)
{
    uint32_t number = 0;
    if (!idNumber(sessionId, '$', number)) return;
    {
        std::lock_guard lock(_mutex);
        _phase = Phase::Attached;
        _sessionId = sessionId;
    }
    emit(wire::TmuxEventAttached{cleanName(name), _resumed});
    send("refresh-client -C " + std::to_string(std::max<uint16_t>(_options.cols, 1)) + "x" +
         std::to_string(std::max<uint16_t>(_options.rows, 1)));
    if (!_resumed) send("set-option -t " + sessionId + " " + std::string(originOption) + " app");
    refreshWindows();
}

void TmuxLink::refreshWindows()
{
    send("list-windows -F '#{window_id} #{window_active} #{pane_id} #{window_layout} #{window_name}'",
         [this](bool ok, const std::string &body) {
             if (ok) windowsListed(body);
         });
}

void TmuxLink::windowsListed(const std::string &body)
{
    const auto listed = parseWindowList(body);
    std::vector<wire::TmuxEvent> events;
    {
        std::lock_guard lock(_mutex);
        std::set<uint32_t> seen;
        for (const ListedWindow &w : listed) {
            seen.insert(w.window);
            Window &window = _windows[w.window];
            window.name = w.name;
            if (w.active) _activeWindow = w.window;
            events.push_back(wire::TmuxEventWindow{w.window, window.name, w.active});
            if (auto cell = parseLayout(w.layout)) {
                window.layoutText = w.layout;
                window.layout = std::move(cell);
                collectSizes(*window.layout, _paneSizes);
            }
            if (window.layout) events.push_back(wire::TmuxEventLayout{w.window, *window.layout});
            window.announced = true;
            if (w.activePane) {
                window.activePane = w.activePane;
                events.push_back(wire::TmuxEventActivePane{w.window, *w.activePane});
            }
        }
        for (auto it = _windows.begin(); it != _windows.end();) {
            if (seen.count(it->first)) {
                ++it;
                continue;
            }
            events.push_back(wire::TmuxEventWindowClosed{it->first});
            it = _windows.erase(it);
        }
    }
    for (auto &event : events) emit(std::move(event));
    closeVanishedPanes();
}

void TmuxLink::layoutChanged(uint32_t window, const std::string &layoutText)
{
    auto cell = parseLayout(layoutText);
    if (!cell) return;
    std::vector<std::pair<std::shared_ptr<PaneEndpoint>, std::pair<uint16_t, uint16_t>>> resizes;
    {
        std::lock_guard lock(_mutex);
        Window &w = _windows[window];
        if (w.layoutText == layoutText && w.layout) return;
        w.layoutText = layoutText;
        w.layout = *cell;
        std::map<uint32_t, std::pair<uint16_t, uint16_t>> sizes;
        collectSizes(*cell, sizes);
        for (const auto &[pane, size] : sizes) {
            _paneSizes[pane] = size;
            auto it = _endpoints.find(pane);
            if (it != _endpoints.end()) resizes.emplace_back(it->second, size);
        }
    }
    emit(wire::TmuxEventLayout{window, *cell});
    for (auto &[endpoint, size] : resizes) endpoint->resizeEmulator(size.first, size.second);
    closeVanishedPanes();
}

void TmuxLink::windowClosed(uint32_t window)
{
    {
        std::lock_guard lock(_mutex);
        if (_windows.erase(window) == 0) return;
        if (_activeWindow == window) _activeWindow.reset();
    }
    emit(wire::TmuxEventWindowClosed{window});
    closeVanishedPanes();
}

void TmuxLink::closeVanishedPanes()
{
    std::vector<std::shared_ptr<PaneEndpoint>> gone;
    {
        std::lock_guard lock(_mutex);
        std::set<uint32_t> live;
        for (const auto &[id, w] : _windows) {
            if (!w.layout) continue;
            for (uint32_t pane : layoutPanes(*w.layout)) live.insert(pane);
        }
        for (auto it = _endpoints.begin(); it != _endpoints.end();) {
            if (live.count(it->first)) {
                ++it;
                continue;
            }
            gone.push_back(it->second);
            _rooms.erase(it->first);
            it = _endpoints.erase(it);
        }
        for (auto it = _paneSizes.begin(); it != _paneSizes.end();) {
            if (live.count(it->first)) ++it;
            else it = _paneSizes.erase(it);
        }
    }
    for (auto &endpoint : gone) endpoint->end(std::nullopt);
}

void TmuxLink::notification(const std::string &name, const std::string &args)
{
    std::string_view rest = args;
    if (name == "layout-change") {
        const std::string_view id = field(rest);
        const std::string_view layout = field(rest);
        if (uint32_t window = 0; idNumber(id, '@', window)) layoutChanged(window, std::string(layout));
    } else if (name == "window-add") {
        refreshWindows();
    } else if (name == "window-close" || name == "unlinked-window-close") {
        if (uint32_t window = 0; idNumber(field(rest), '@', window)) windowClosed(window);
    } else if (name == "window-renamed") {
        uint32_t window = 0;
        if (!idNumber(field(rest), '@', window)) return;
        bool active = false;
        std::string clean = cleanName(rest);
        {
            std::lock_guard lock(_mutex);
            auto it = _windows.find(window);
            if (it == _windows.end()) return;
            it->second.name = clean;
            active = _activeWindow == window;
        }
        emit(wire::TmuxEventWindow{window, clean, active});
    } else if (name == "session-window-changed") {
        const std::string session(field(rest));
        uint32_t window = 0;
        if (!idNumber(field(rest), '@', window)) return;
        std::string windowName;
        {
            std::lock_guard lock(_mutex);
            if (session != _sessionId) return;
            auto it = _windows.find(window);
            if (it == _windows.end()) return;
            _activeWindow = window;
            windowName = it->second.name;
        }
        emit(wire::TmuxEventWindow{window, windowName, true});
    } else if (name == "window-pane-changed") {
        uint32_t window = 0;
        uint32_t pane = 0;
        if (!idNumber(field(rest), '@', window) || !idNumber(field(rest), '%', pane)) return;
        {
            std::lock_guard lock(_mutex);
            auto it = _windows.find(window);
            if (it == _windows.end()) return;
            it->second.activePane = pane;
        }
        emit(wire::TmuxEventActivePane{window, pane});
    } else if (name == "pane-mode-changed") {
        // Copy mode and the like draw without %output: read the pane's screen again.
        uint32_t pane = 0;
        if (!idNumber(field(rest), '%', pane)) return;
        std::shared_ptr<PaneEndpoint> endpoint;
        {
            std::lock_guard lock(_mutex);
            auto it = _endpoints.find(pane);
            if (it != _endpoints.end()) endpoint = it->second;
        }
        if (endpoint && endpoint->isReady()) capturePane(pane, endpoint, false);
    } else if (name == "session-changed") {
        // Another client or a hook moved this client to another session.
        const std::string id(field(rest));
        uint32_t number = 0;
        if (!idNumber(id, '$', number)) return;
        {
            std::lock_guard lock(_mutex);
            if (id == _sessionId) return;
            _sessionId = id;
        }
        emit(wire::TmuxEventAttached{cleanName(rest), true});
        refreshWindows();
    }
    // Everything else (%sessions-changed, %client-*, %continue, %pause, %paste-buffer-*, and
    // notifications of later tmux versions) changes nothing the app shows.
}

transport::Written TmuxLink::send(const std::string &command, Reply reply)
{
    transport::Written written = transport::Written::Full;
    {
        std::lock_guard lock(_mutex);
        if (_phase == Phase::Attached) {
            // Under the lock, so that the reply is listed before the session thread reads it.
            written = _session->write(command + "\n");
            if (written == transport::Written::Taken) {
                _pending.push_back(std::move(reply));
                return written;
            }
        }
    }
    if (reply) reply(false, {});
    return written;
}

void TmuxLink::finish(wire::TmuxEventEnded ended)
{
    std::deque<Reply> pending;
    std::map<uint32_t, std::shared_ptr<PaneEndpoint>> endpoints;
    {
        std::lock_guard lock(_mutex);
        if (_phase == Phase::Finished) return;
        _phase = Phase::Finished;
        pending.swap(_pending);
        endpoints.swap(_endpoints);
    }
    for (auto &reply : pending)
        if (reply) reply(false, {});
    const bool lost = ended.lost;
    emit(std::move(ended));
    for (auto &[pane, endpoint] : endpoints)
        endpoint->end(lost ? std::optional<std::string>(ssh::ErrorTexts::connectionLost) : std::nullopt);
    _session->close();
}

void TmuxLink::onClosed(const transport::SessionEnd &end)
{
    Phase phase;
    bool user;
    {
        std::lock_guard lock(_mutex);
        phase = _phase;
        user = _userEnding;
    }
    if (phase != Phase::Finished) {
        if (end.error) {
            if (*end.error == ssh::ErrorTexts::connectionLost)
                finish(wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
            else finish(wire::TmuxEventEnded{false, *end.error, std::nullopt});
        } else if (user) {
            finish(wire::TmuxEventEnded{false, std::nullopt, std::nullopt});
        } else if (phase == Phase::Attached) {
            // The tmux client went away without a word: its session lives on as far as we know.
            finish(wire::TmuxEventEnded{true, std::nullopt, std::nullopt});
        } else {
            std::string why = "tmux did not start on the server";
            for (const std::string &line : _preamble) {
                const std::string clean = cleanName(line);
                if (!clean.empty()) {
                    why += ": " + clean.substr(0, 200);
                    break;
                }
            }
            finish(wire::TmuxEventEnded{false, why, std::nullopt});
        }
    }
    if (_finished) _finished();
}

// ---- the app's actions ----

void TmuxLink::split(uint32_t pane, bool vertical)
{
    send(std::string("split-window ") + (vertical ? "-v" : "-h") + " -t " + paneTarget(pane));
}

void TmuxLink::newWindow(std::optional<uint32_t> pane)
{
    // Right after the window that shows the pane; new-window takes a window, not a pane.
    std::optional<uint32_t> after;
    if (pane) {
        std::lock_guard lock(_mutex);
        for (const auto &[id, w] : _windows)
            if (w.layout && holdsPane(*w.layout, *pane)) after = id;
    }
    send(after ? "new-window -a -t @" + std::to_string(*after) : std::string("new-window"));
}

void TmuxLink::killPane(uint32_t pane) { send("kill-pane -t " + paneTarget(pane)); }

void TmuxLink::paneRoom(uint32_t pane, uint16_t cols, uint16_t rows)
{
    if (cols == 0 || rows == 0) return;
    std::optional<std::string> command;
    std::vector<std::pair<std::shared_ptr<PaneEndpoint>, std::pair<uint16_t, uint16_t>>> resizes;
    {
        std::lock_guard lock(_mutex);
        _rooms[pane] = {cols, rows};
        for (const auto &[id, w] : _windows) {
            if (!w.layout || !holdsPane(*w.layout, pane)) continue;
            const auto [width, height] = windowSizeFor(*w.layout, _rooms);
            if (width != w.layout->cols || height != w.layout->rows) {
                command = "refresh-client -C @" + std::to_string(id) + ":" +
                    std::to_string(std::max<uint16_t>(width, 1)) + "x" + std::to_string(std::max<uint16_t>(height, 1));
            } else {
                // The window fits already: the emulators keep tmux's sizes, whatever the view
                // asked of them meanwhile.
                std::map<uint32_t, std::pair<uint16_t, uint16_t>> sizes;
                collectSizes(*w.layout, sizes);
                for (const auto &[p, size] : sizes) {
                    auto it = _endpoints.find(p);
                    if (it != _endpoints.end()) resizes.emplace_back(it->second, size);
                }
            }
            break;
        }
    }
    if (command) send(*command);
    for (auto &[endpoint, size] : resizes) endpoint->resizeEmulator(size.first, size.second);
}

void TmuxLink::detach()
{
    {
        std::lock_guard lock(_mutex);
        if (_userEnding) return;
        _userEnding = true;
        if (_phase == Phase::Attached) {
            _pending.emplace_back();
            _session->write("detach-client\n");
            return;
        }
    }
    _session->close();
}

void TmuxLink::kill()
{
    {
        std::lock_guard lock(_mutex);
        _userEnding = true;
        if (_phase == Phase::Attached) {
            _pending.emplace_back();
            _session->write("kill-session -t " + _sessionId + "\n");
            return;
        }
    }
    _session->close();
}

void TmuxLink::check(uint64_t waitMs, std::function<void(bool)> done)
{
    _session->checkAlive(waitMs);
    send("display-message -p ok", [done = std::move(done)](bool ok, const std::string &) { done(ok); });
}

void TmuxLink::paneCommands(std::function<void(std::vector<wire::TmuxPaneCommand>)> done)
{
    send("list-panes -s -F '#{pane_id} #{pane_current_command}'",
         [done = std::move(done)](bool ok, const std::string &body) {
             std::vector<wire::TmuxPaneCommand> out;
             if (ok) {
                 for (std::string_view line : splitLines(body)) {
                     std::string_view rest = line;
                     uint32_t pane = 0;
                     if (!idNumber(field(rest), '%', pane)) continue;
                     const std::string command = cleanName(rest);
                     out.push_back(wire::TmuxPaneCommand{pane, command, isShell(command)});
                 }
             }
             done(std::move(out));
         });
}

void TmuxLink::openPane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint)
{
    std::shared_ptr<PaneEndpoint> replaced;
    bool open = false;
    {
        std::lock_guard lock(_mutex);
        if (_phase != Phase::Finished) {
            open = true;
            auto &slot = _endpoints[pane];
            replaced = slot;
            slot = endpoint;
        }
    }
    if (replaced && replaced != endpoint) replaced->end(std::nullopt);
    if (!open) {
        endpoint->end("the tmux link has ended");
        return;
    }
    capturePane(pane, endpoint, true);
}

void TmuxLink::closePane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint)
{
    std::lock_guard lock(_mutex);
    auto it = _endpoints.find(pane);
    if (it != _endpoints.end() && it->second == endpoint) _endpoints.erase(it);
}

void TmuxLink::capturePane(uint32_t pane, const std::shared_ptr<PaneEndpoint> &endpoint, bool withHistory)
{
    const std::string target = paneTarget(pane);
    auto gone = [this, pane, endpoint] {
        closePane(pane, endpoint);
        endpoint->end("tmux has no pane " + paneTarget(pane));
    };
    send("display-message -p -t " + target +
             " '#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} #{alternate_on} #{cursor_flag} "
             "#{keypad_cursor_flag}'",
         [this, target, endpoint, gone, withHistory](bool ok, const std::string &body) {
             std::string_view rest = body;
             uint16_t cols = 0, rows = 0, x = 0, y = 0;
             const std::string_view c = field(rest), r = field(rest), cx = field(rest), cy = field(rest);
             const std::string_view alt = field(rest), cursor = field(rest), keypad = field(rest);
             if (!ok || !toNumber(c, cols) || !toNumber(r, rows) || !toNumber(cx, x) || !toNumber(cy, y)) {
                 gone();
                 return;
             }
             const bool alternate = alt == "1";
             const bool hideCursor = cursor == "0";
             const bool cursorKeys = keypad == "1";
             std::string capture = "capture-pane -p -e -t " + target;
             if (withHistory && !alternate) capture += " -S -" + std::to_string(historyLines);
             // The reply's text goes when this call returns: the next step keeps only values.
             send(capture,
                  [gone, endpoint, cols, rows, x, y, alternate, hideCursor, cursorKeys](bool captured,
                                                                                        const std::string &lines) {
                      if (!captured) {
                          gone();
                          return;
                      }
                      std::string screen = paneScreen(lines, rows, x, y, alternate);
                      screen += hideCursor ? "\x1b[?25l" : "\x1b[?25h";
                      screen += cursorKeys ? "\x1b[?1h" : "\x1b[?1l";
                      endpoint->deliverScreen(cols, rows, screen);
                  });
         });
}

transport::Written TmuxLink::writePane(uint32_t pane, std::string_view bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    while (!bytes.empty()) {
        const std::string_view chunk = bytes.substr(0, keysPerCommand);
        bytes.remove_prefix(chunk.size());
        std::string command = "send-keys -H -t " + paneTarget(pane);
        for (unsigned char c : chunk) {
            command += ' ';
            command += hex[c >> 4];
            command += hex[c & 15];
        }
        if (const transport::Written written = send(command); written != transport::Written::Taken) return written;
    }
    return transport::Written::Taken;
}

void TmuxLink::checkAlive(uint64_t limitMs) { _session->checkAlive(limitMs); }

std::optional<std::pair<uint16_t, uint16_t>> TmuxLink::paneSize(uint32_t pane) const
{
    std::lock_guard lock(_mutex);
    auto it = _paneSizes.find(pane);
    if (it == _paneSizes.end()) return std::nullopt;
    return it->second;
}

} // namespace zelvik::tmux
