#include "zelvik/run/RunOps.h"

#include "zelvik/Implement.h"
#include "zelvik/WorkerPool.h"
#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/TerminalOps.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/SshSession.h"

#include "core_api/wire/ops/RunOps.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace zelvik::run {

namespace {

namespace ops = wire::ops::run;
using Clock = std::chrono::steady_clock;

// Output beyond this ends the run: the callers keep whole outputs in memory. One byte more than
// the limit still reaches them, so that they can tell a run cut short from one that printed exactly
// the limit.
constexpr size_t kOutputLimit = 8u << 20;
// "No limit" still needs a deadline that steady_clock can add without overflow.
constexpr auto kNoTimeLimit = std::chrono::hours(24 * 365);

// One command on a connection of its own: the SSH session signs in (its questions become
// events), its channel runs an idle "cat" that keeps the connection's own channel quiet, and the
// command runs on an exec channel beside it (RFC 4254 section 6.5). Once the command is reported,
// the connection is closed; the session's end closes the stream.
class Run final : public transport::SessionListener {
public:
    // `config` holds the hops, their secrets already resolved.
    Run(uint64_t id, wire::RunOptions &options, ssh::SshOpenConfig config, TypedSink<wire::RunEvent> sink)
        : _id(id), _sink(std::move(sink))
    {
        _command.command = std::move(options.command);
        if (options.stdin) _command.input.assign(options.stdin->begin(), options.stdin->end());
        // A limit under a second (0) would end the command before it could start: one second is
        // the least.
        if (options.timeout) _limit = std::chrono::seconds(std::max<uint64_t>(*options.timeout, 1));
        _command.timeout = _limit ? std::chrono::duration_cast<std::chrono::milliseconds>(*_limit)
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(kNoTimeLimit);
        _command.outputLimit = kOutputLimit + 1;
        _command.onOutput = [this](std::string_view bytes, bool isStderr) {
            send(wire::RunEventOutput{std::vector<uint8_t>(bytes.begin(), bytes.end()), isStderr});
        };
        config.command = "exec cat >/dev/null";
        config.pseudoTerminal = false;
        _ssh = std::make_unique<ssh::SshSession>(std::move(config), *this);
        _session = _ssh.get();
    }
    // The session goes first: its thread may still be reporting to the members (and reaches the
    // session through _session, as the unique pointer is already empty then).
    ~Run() override { _ssh.reset(); }

    void start() { _session->start(); }

    void cancel()
    {
        {
            std::lock_guard lock(_mutex);
            if (_ended) return;
            _cancelled = true;
        }
        _session->close();
    }

    void onStage(const std::string &text) override { send(wire::RunEventStage{text}); }

    bool onHostKeyRequest(const transport::HostKeyRequest &r) override
    {
        return send(wire::RunEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
    }

    bool onPromptRequest(const transport::PromptRequest &r) override
    {
        wire::RunEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
        for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
        return send(event);
    }

    void onConnected() override
    {
        send(wire::RunEventStage{"Running"});
        _started = Clock::now();
        const auto start = _session->runCommand(
            _command, [this](transport::RemoteCommandResult result) { report(std::move(result)); });
        if (start != transport::Transport::CommandStart::Started) {
            transport::RemoteCommandResult result;
            result.error = "The connection closed before the command could start";
            report(std::move(result));
        }
    }

    // The idle channel never prints; whatever it does is not the command's output.
    void onOutput(std::string_view) override { }

    void onClosed(const transport::SessionEnd &end) override
    {
        bool cancelled = false;
        bool ended = false;
        {
            std::lock_guard lock(_mutex);
            cancelled = _cancelled;
            ended = _ended;
        }
        if (!ended) {
            if (cancelled) {
                end_(wire::RunEventFinished{std::nullopt, std::nullopt, false, true, elapsedMs()});
            } else {
                end_(wire::RunEventFailed{end.error.value_or("The connection closed before the command finished")});
            }
        }
        _sink.close();
        const uint64_t id = _id;
        // This is the session's own thread: another thread lets the run go.
        WorkerPool::shared().post([id] { forget(id); });
    }

    static void forget(uint64_t id);

private:
    template<class E> bool send(const E &event)
    {
        {
            std::lock_guard lock(_mutex);
            if (_ended) return false;
            if (_sink.send(wire::RunEvent{event})) return true;
            // Nobody listens any more: the command is not left running unseen.
            _cancelled = true;
        }
        _session->close();
        return false;
    }

    template<class E> void end_(const E &event)
    {
        std::lock_guard lock(_mutex);
        if (_ended) return;
        _ended = true;
        _sink.send(wire::RunEvent{event});
    }

    void report(transport::RemoteCommandResult result)
    {
        bool cancelled = false;
        {
            std::lock_guard lock(_mutex);
            cancelled = _cancelled;
        }
        if (cancelled) {
            end_(wire::RunEventFinished{std::nullopt, std::nullopt, false, true, elapsedMs()});
        } else if (result.timedOut) {
            end_(wire::RunEventFinished{std::nullopt, std::nullopt, true, false, elapsedMs()});
        } else if (result.error) {
            end_(wire::RunEventFailed{*result.error});
        } else {
            std::optional<uint32_t> code;
            if (result.exitStatus) code = static_cast<uint32_t>(*result.exitStatus);
            end_(wire::RunEventFinished{code, result.exitSignal, false, false, elapsedMs()});
        }
        _session->close();
    }

    uint64_t elapsedMs() const
    {
        if (!_started) return 0;
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *_started).count());
    }

    uint64_t _id;
    TypedSink<wire::RunEvent> _sink;
    transport::RemoteCommand _command;
    std::optional<std::chrono::seconds> _limit;
    std::optional<Clock::time_point> _started;
    std::mutex _mutex;
    bool _cancelled = false;
    bool _ended = false;
    std::unique_ptr<ssh::SshSession> _ssh;
    ssh::SshSession *_session = nullptr;
};

// Live runs by the id the app gave them. Never destroyed: a run's last removal happens on a
// worker thread that can still be busy while the process exits.
class Runs final {
public:
    static Runs &shared()
    {
        static auto *runs = new Runs();
        return *runs;
    }
    bool add(uint64_t id, const std::shared_ptr<Run> &run)
    {
        std::lock_guard lock(_mutex);
        return _runs.emplace(id, run).second;
    }
    std::shared_ptr<Run> find(uint64_t id) const
    {
        std::lock_guard lock(_mutex);
        auto it = _runs.find(id);
        return it == _runs.end() ? nullptr : it->second;
    }
    void remove(uint64_t id)
    {
        std::shared_ptr<Run> run;
        std::lock_guard lock(_mutex);
        auto it = _runs.find(id);
        if (it == _runs.end()) return;
        run = std::move(it->second);
        _runs.erase(it);
    }

private:
    mutable std::mutex _mutex;
    std::map<uint64_t, std::shared_ptr<Run>> _runs;
};

void Run::forget(uint64_t id) { Runs::shared().remove(id); }

} // namespace

void implementRunOperations(Dispatcher &d)
{
    implement<ops::RunCommand>(
        d, [](TypedReply<void> setup, TypedSink<wire::RunEvent> sink, uint64_t id, wire::RunOptions &&options) {
            auto &runs = Runs::shared();
            if (runs.find(id)) {
                setup.fail("run " + std::to_string(id) + " is already going");
                return;
            }
            ssh::SshOpenConfig config;
            try {
                config.hop = session::toHop(options.hop);
                for (auto &jump : options.jumps) config.jumps.push_back(session::toHop(jump));
            } catch (const secretuse::SecretUnavailable &e) {
                sink.fail(e.what());
                setup.fail(e.what());
                return;
            }
            auto run = std::make_shared<Run>(id, options, std::move(config), std::move(sink));
            if (!runs.add(id, run)) {
                setup.fail("run " + std::to_string(id) + " is already going");
                return;
            }
            setup.ok();
            run->start();
        });
    implement<ops::RunCancel>(d, [](TypedReply<void> reply, uint64_t id) {
        if (auto run = Runs::shared().find(id)) run->cancel();
        reply.ok();
    });
}

} // namespace zelvik::run
