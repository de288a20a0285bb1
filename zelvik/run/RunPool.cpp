#include "zelvik/run/RunPool.h"

#include "zelvik/WorkerPool.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/SshSession.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zelvik::run {

namespace {

using Clock = std::chrono::steady_clock;

// The group line is short; a first line longer than this is no group line.
constexpr size_t kGroupLineMost = 64;

std::string shellQuoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

} // namespace

// sshd makes each command's process the leader of a process group of its own, so "$$" of the
// shell it starts names the group of everything the command starts. eval keeps the login shell's
// own reading of the command.
std::string groupWrapped(const std::string &command)
{
    return "printf '" + std::string(kGroupMarker) + "%s\\n' \"$$\"; eval " + shellQuoted(command);
}

class Connection;

// One run: waiting on its connection's sign-in, running on a channel of it, or ended. The fields
// below the sink belong to the pool's lock, except the group line, which only the thread of the
// connection that carries the run reads.
struct Run final {
    uint64_t id = 0;
    RunRequest request;
    TypedSink<wire::RunEvent> sink;
    std::mutex sinkMutex;
    bool sinkEnded = false;

    enum class Phase { Waiting, Running, Ended };
    Phase phase = Phase::Waiting;
    std::shared_ptr<Connection> connection;
    bool retried = false;
    bool cancelled = false;
    std::shared_ptr<transport::CommandStop> stop;
    std::optional<Clock::time_point> started;
    // A root login's process group, from the wrapper's first line.
    std::string groupLine;
    bool groupRead = false;
    std::optional<long> group;
    bool killWhenKnown = false;

    Run(uint64_t runId, RunRequest r, TypedSink<wire::RunEvent> s)
        : id(runId), request(std::move(r)), sink(std::move(s))
    { }

    // False when nobody listens any more.
    bool send(const wire::RunEvent &event)
    {
        std::lock_guard lock(sinkMutex);
        if (sinkEnded) return false;
        return sink.send(event);
    }
    void end(const wire::RunEvent &event)
    {
        std::lock_guard lock(sinkMutex);
        if (sinkEnded) return;
        sinkEnded = true;
        sink.send(event);
        sink.close();
    }
    uint64_t elapsedMs() const
    {
        if (!started) return 0;
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *started).count());
    }
};

class Connection final : public transport::SessionListener {
public:
    enum class State { Connecting, Ready, Closing, Closed };

    Connection(RunPool::Impl &pool, std::string connectionKey, ssh::SshOpenConfig config, size_t most)
        : key(std::move(connectionKey)), capacity(most), _pool(pool)
    {
        config.connectionOnly = true;
        config.pseudoTerminal = false;
        config.command.reset();
        config.agent.reset();
        _ssh = std::make_unique<ssh::SshSession>(std::move(config), *this);
        session = _ssh.get();
    }
    // The session goes first: its thread may still be reporting to the members.
    ~Connection() override { _ssh.reset(); }

    void onStage(const std::string &text) override;
    bool onHostKeyRequest(const transport::HostKeyRequest &r) override;
    bool onPromptRequest(const transport::PromptRequest &r) override;
    void onConnected() override;
    void onOutput(std::string_view) override { }
    void onClosed(const transport::SessionEnd &end) override;

    const std::string key;
    size_t capacity;
    State state = State::Connecting;
    std::vector<std::shared_ptr<Run>> runs;
    std::optional<Clock::time_point> idleSince;
    ssh::SshSession *session = nullptr;

private:
    bool ask(const wire::RunEvent &event);

    RunPool::Impl &_pool;
    std::unique_ptr<ssh::SshSession> _ssh;
};

class RunPool::Impl final {
public:
    Impl()
    {
        // Never joined: the pool lives as long as the process.
        std::thread([this] { closeIdle(); }).detach();
    }

    bool has(uint64_t id) const
    {
        std::lock_guard lock(mutex);
        return _runs.count(id) != 0;
    }

    bool start(uint64_t id, RunRequest request, TypedSink<wire::RunEvent> sink)
    {
        std::lock_guard lock(mutex);
        if (_runs.count(id) != 0) return false;
        auto run = std::make_shared<Run>(id, std::move(request), std::move(sink));
        if (const auto early = std::find(_cancelledEarly.begin(), _cancelledEarly.end(), id);
            early != _cancelledEarly.end()) {
            // Its cancel came first: the command never starts.
            _cancelledEarly.erase(early);
            run->cancelled = true;
            end(*run, wire::RunEventFinished{std::nullopt, std::nullopt, false, true, 0});
            return true;
        }
        _runs.emplace(id, run);
        place(run, false);
        return true;
    }

    void cancel(uint64_t id)
    {
        std::lock_guard lock(mutex);
        auto it = _runs.find(id);
        if (it == _runs.end()) {
            // Calls run on a pool of workers, so a cancel may overtake the start of its run: the
            // id is kept for a while, and a start that comes later ends at once.
            _cancelledEarly.push_back(id);
            if (_cancelledEarly.size() > kCancelledEarlyKept) _cancelledEarly.pop_front();
            return;
        }
        const std::shared_ptr<Run> run = it->second;
        if (run->phase == Run::Phase::Ended || run->cancelled) return;
        run->cancelled = true;
        if (run->phase == Run::Phase::Waiting) {
            std::shared_ptr<Connection> connection = run->connection;
            detach(*run);
            end(*run, wire::RunEventFinished{std::nullopt, std::nullopt, false, true, 0});
            // Nobody else waits for that sign-in: it stops, with any question it asks.
            if (connection && connection->runs.empty() && connection->state == Connection::State::Connecting) {
                connection->state = Connection::State::Closing;
                connection->session->close();
            }
            return;
        }
        if (run->request.rootLogin) {
            if (run->group) {
                killGroup(*run);
            } else if (!run->groupRead) {
                // Stopped once its group is known, which its first output tells.
                run->killWhenKnown = true;
                return;
            }
        }
        requestStop(*run);
    }

    // Takes the run's output on its connection's thread.
    void output(const std::shared_ptr<Run> &run, std::string_view bytes, bool isStderr)
    {
        if (run->request.rootLogin && !isStderr && !run->groupRead) {
            const size_t newline = bytes.find('\n');
            const size_t take = newline == std::string_view::npos ? bytes.size() : newline + 1;
            run->groupLine.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (newline == std::string_view::npos && run->groupLine.size() <= kGroupLineMost) return;
            std::optional<long> group;
            std::string_view line(run->groupLine);
            if (line.starts_with(kGroupMarker) && line.ends_with('\n')) {
                line.remove_prefix(kGroupMarker.size());
                line.remove_suffix(1);
                long value = 0;
                const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
                if (error == std::errc() && end == line.data() + line.size() && value > 1) group = value;
            }
            // Not the wrapper's line: it is the command's own output.
            if (!group) forward(run, run->groupLine, false);
            run->groupLine.clear();
            {
                std::lock_guard lock(mutex);
                run->groupRead = true;
                run->group = group;
                if (run->killWhenKnown && run->phase == Run::Phase::Running) {
                    if (run->group) killGroup(*run);
                    requestStop(*run);
                }
            }
            if (bytes.empty()) return;
        }
        forward(run, bytes, isStderr);
    }

    void finished(const std::shared_ptr<Run> &run, const std::shared_ptr<Connection> &connection,
                  transport::RemoteCommandResult result)
    {
        std::lock_guard lock(mutex);
        if (run->phase == Run::Phase::Ended || run->connection != connection) return;
        // The connection's end reports the run with the reason it ended.
        if (result.sessionEnded && !run->cancelled) return;
        detach(*run);
        if (result.channelRefused && !run->cancelled) {
            const size_t others = connection->runs.size();
            if (others > 0) {
                // That many channels are what this server allows a connection.
                connection->capacity = std::min(connection->capacity, others);
                auto &limit = limitFor(run->request.key);
                limit = std::min(limit, others);
                if (!run->retried) {
                    run->retried = true;
                    place(run, true);
                    return;
                }
            }
            end(*run, wire::RunEventFailed{"Failed to open channel: " + result.error.value_or("refused")});
            return;
        }
        if (run->request.rootLogin && run->group && result.error) killGroupOn(*run, *connection);
        if (run->cancelled) {
            end(*run, wire::RunEventFinished{std::nullopt, std::nullopt, false, true, run->elapsedMs()});
        } else if (result.timedOut) {
            end(*run, wire::RunEventFinished{std::nullopt, std::nullopt, true, false, run->elapsedMs()});
        } else if (result.error) {
            end(*run, wire::RunEventFailed{*result.error});
        } else {
            std::optional<uint32_t> code;
            if (result.exitStatus) code = static_cast<uint32_t>(*result.exitStatus);
            end(*run, wire::RunEventFinished{code, result.exitSignal, false, false, run->elapsedMs()});
        }
    }

    // Under the lock: the connection's members and every run's pool fields.
    mutable std::mutex mutex;

    void connected(Connection &connection)
    {
        // Its last run went while it signed in: it is closing.
        if (connection.state == Connection::State::Closing) return;
        connection.state = Connection::State::Ready;
        for (const auto &run : std::vector(connection.runs)) begin(run);
        noteIdle(connection);
    }

    void closed(Connection &connection, const transport::SessionEnd &sessionEnd)
    {
        connection.state = Connection::State::Closed;
        std::shared_ptr<Connection> self;
        auto &list = _connections[connection.key];
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->get() == &connection) {
                self = std::move(*it);
                list.erase(it);
                break;
            }
        }
        if (list.empty()) _connections.erase(connection.key);
        for (const auto &run : std::vector(connection.runs)) {
            detach(*run);
            const std::string why = run->phase == Run::Phase::Waiting
                ? "The connection closed before the command could start"
                : "The connection closed before the command finished";
            end(*run, wire::RunEventFailed{sessionEnd.error.value_or(why)});
        }
        // This is the connection's own thread, which its end joins: another thread lets it go.
        if (self) WorkerPool::shared().post([self = std::move(self)]() mutable { self.reset(); });
    }

private:
    void place(const std::shared_ptr<Run> &run, bool alone)
    {
        auto &list = _connections[run->request.key];
        std::shared_ptr<Connection> chosen;
        if (!alone) {
            for (const auto &c : list) {
                const bool open = c->state == Connection::State::Connecting || c->state == Connection::State::Ready;
                if (open && c->runs.size() < c->capacity) {
                    chosen = c;
                    break;
                }
            }
        }
        const bool fresh = !chosen;
        if (fresh) {
            // A retried run is the first channel of its connection, and alone on it until done.
            chosen = std::make_shared<Connection>(*this, run->request.key, run->request.config,
                                                  alone ? 1 : limitFor(run->request.key));
            list.push_back(chosen);
        }
        chosen->runs.push_back(run);
        chosen->idleSince.reset();
        run->connection = chosen;
        run->phase = Run::Phase::Waiting;
        if (chosen->state == Connection::State::Ready) begin(run);
        if (fresh) chosen->session->start();
    }

    void begin(const std::shared_ptr<Run> &run)
    {
        const std::shared_ptr<Connection> connection = run->connection;
        run->phase = Run::Phase::Running;
        run->started = Clock::now();
        run->groupRead = false;
        run->group.reset();
        run->groupLine.clear();
        if (!run->send(wire::RunEventStage{"Running"})) cancelLater(run->id);
        transport::RemoteCommand command = run->request.command;
        run->stop = std::make_shared<transport::CommandStop>();
        if (!run->request.rootLogin) run->stop->signal = "TERM";
        command.stop = run->stop;
        if (run->request.rootLogin) command.command = groupWrapped(command.command);
        // Streamed, never kept here: the app bounds what it keeps (a collected run at 8 MiB, a
        // followed log in its window), and a live run may print without end.
        command.onOutput = [this, run](std::string_view bytes, bool isStderr) { output(run, bytes, isStderr); };
        const auto start = connection->session->runCommand(
            std::move(command), [this, run, connection](transport::RemoteCommandResult result) {
                finished(run, connection, std::move(result));
            });
        if (start != transport::Transport::CommandStart::Started) {
            detach(*run);
            end(*run, wire::RunEventFailed{"The connection closed before the command could start"});
        }
    }

    void forward(const std::shared_ptr<Run> &run, std::string_view bytes, bool isStderr)
    {
        if (bytes.empty()) return;
        // Copied as bytes at once: element by element from char to uint8_t was a loop per byte.
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        if (!run->send(wire::RunEventOutput{std::vector<uint8_t>(data, data + bytes.size()), isStderr}))
            cancelLater(run->id); // nobody listens any more: the command is not left running unseen
    }

    // The sink may refuse under the lock: the cancel runs after it.
    void cancelLater(uint64_t id)
    {
        WorkerPool::shared().post([this, id] { cancel(id); });
    }

    void requestStop(Run &run)
    {
        if (!run.stop || !run.connection) return;
        run.stop->requested = true;
        run.connection->session->wake();
    }

    void killGroup(Run &run)
    {
        if (run.connection) killGroupOn(run, *run.connection);
    }

    // Over a channel of its own: the run's channel may be closing already.
    void killGroupOn(Run &run, Connection &connection)
    {
        if (!run.group || connection.state != Connection::State::Ready) return;
        transport::RemoteCommand kill;
        kill.command = "kill -TERM -" + std::to_string(*run.group);
        kill.timeout = std::chrono::seconds(10);
        run.group.reset();
        connection.session->runCommand(std::move(kill), [](transport::RemoteCommandResult) {});
    }

    void detach(Run &run)
    {
        if (!run.connection) return;
        auto &runs = run.connection->runs;
        std::erase_if(runs, [&](const auto &r) { return r.get() == &run; });
        noteIdle(*run.connection);
        run.connection.reset();
    }

    void end(Run &run, const wire::RunEvent &event)
    {
        run.phase = Run::Phase::Ended;
        run.end(event);
        run.request.config.forgetSecrets();
        _runs.erase(run.id);
    }

    void noteIdle(Connection &connection)
    {
        if (!connection.runs.empty() || connection.state != Connection::State::Ready) return;
        if (!connection.idleSince) connection.idleSince = Clock::now();
        _idle.notify_all();
    }

    size_t &limitFor(const std::string &key)
    {
        return _limits.try_emplace(key, RunPool::kRunsPerConnection).first->second;
    }

    // Closes connections that carried no run for kLinger.
    void closeIdle()
    {
        std::unique_lock lock(mutex);
        while (true) {
            std::optional<Clock::time_point> next;
            const auto now = Clock::now();
            for (auto &[key, list] : _connections) {
                for (auto &c : list) {
                    if (c->state != Connection::State::Ready || !c->runs.empty() || !c->idleSince) continue;
                    const auto due = *c->idleSince + RunPool::kLinger;
                    if (due <= now) {
                        c->state = Connection::State::Closing;
                        c->session->close();
                    } else if (!next || due < *next) {
                        next = due;
                    }
                }
            }
            if (next) _idle.wait_until(lock, *next);
            else _idle.wait(lock);
        }
    }

    std::map<uint64_t, std::shared_ptr<Run>> _runs;
    static constexpr size_t kCancelledEarlyKept = 256;
    std::deque<uint64_t> _cancelledEarly;
    std::map<std::string, std::vector<std::shared_ptr<Connection>>> _connections;
    std::map<std::string, size_t> _limits;
    std::condition_variable _idle;
};

void Connection::onStage(const std::string &text)
{
    std::lock_guard lock(_pool.mutex);
    for (const auto &run : runs)
        if (run->phase == Run::Phase::Waiting) run->send(wire::RunEventStage{text});
}

// The connection signs in once for all its runs: one of them asks.
bool Connection::ask(const wire::RunEvent &event)
{
    std::lock_guard lock(_pool.mutex);
    for (const auto &run : runs)
        if (run->phase == Run::Phase::Waiting && run->send(event)) return true;
    return false;
}

bool Connection::onHostKeyRequest(const transport::HostKeyRequest &r)
{
    return ask(wire::RunEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
}

bool Connection::onPromptRequest(const transport::PromptRequest &r)
{
    wire::RunEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
    for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
    return ask(event);
}

void Connection::onConnected()
{
    std::lock_guard lock(_pool.mutex);
    _pool.connected(*this);
}

void Connection::onClosed(const transport::SessionEnd &end)
{
    std::lock_guard lock(_pool.mutex);
    _pool.closed(*this, end);
}

RunPool::RunPool() : _impl(std::make_unique<Impl>()) { }

RunPool &RunPool::shared()
{
    // Never destroyed: its threads may still be busy while the process exits.
    static auto *pool = new RunPool();
    return *pool;
}

bool RunPool::has(uint64_t id) const { return _impl->has(id); }

bool RunPool::start(uint64_t id, RunRequest request, TypedSink<wire::RunEvent> sink)
{
    return _impl->start(id, std::move(request), std::move(sink));
}

void RunPool::cancel(uint64_t id) { _impl->cancel(id); }

} // namespace zelvik::run
