#include "app/stats/model/ServerStatsModel.h"

#include "app/connections/tools/RunOnServer.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/SessionClock.h"
#include "app/sessions/ToolConnections.h"
#include "data/stats/LiveRun.h"
#include "data/stats/MarkedStream.h"
#include "data/stats/StatsInfo.h"
#include "data/stats/StatsSample.h"
#include "data/stats/StatsScripts.h"
#include "data/vault/Host.h"
#include "data/vault/OsChoice.h"

#include <qcoro/qcorosignal.h>

namespace stats {

namespace {

std::vector<uint8_t> utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// One script run being collected: its text so far, and its end or the model's give-up.
class Collecting final : public QObject {
    Q_OBJECT
public:
    QString buffer;
    bool received = false;
    bool overFull = false;
    bool timedOut = false;
    std::optional<app::ServerRun> result;

    void settle()
    {
        if (settled) return;
        settled = true;
        Q_EMIT done();
    }
    bool settled = false;

Q_SIGNALS:
    void done();
};

} // namespace

QString problemOf(const QString &error)
{
    if (error.startsWith(QLatin1String("Failed to open channel"))) return problems::noChannel;
    return error;
}

struct ServerStatsModel::LoopRun {
    explicit LoopRun(uint64_t id) : runId(id), stream(QString::fromLatin1(kStatsEndMarker)) { }
    uint64_t runId;
    MarkedStream stream;
    bool stop = false;
};

ServerStatsModel::ServerStatsModel(bool windows, Ports ports, QObject *parent)
    : QObject(parent), _ports(std::move(ports)), _windows(windows)
{
    if (!_ports.clock) _ports.clock = app::SessionClock::system();
}

ServerStatsModel::~ServerStatsModel() { dispose(); }

bool ServerStatsModel::windowsHost(const vault::Host &host)
{
    const auto shown = vault::OsChoice::osShown(host.osChoice, host.os);
    return shown && shown->family == QLatin1String("windows");
}

ServerStatsModel *ServerStatsModel::of(app::ToolConnections &connections, std::shared_ptr<vault::Host> host,
                                       QObject *parent)
{
    app::HostRuns runs = app::hostRuns(connections, host);
    Ports ports;
    ports.run = [run = runs.run](RunRequest request) -> QCoro::Task<app::ServerRun> {
        app::ServerRunOptions options;
        options.onOutput = std::move(request.onOutput);
        options.runId = request.runId;
        options.stdinBytes = std::move(request.stdinBytes);
        options.timeout = request.timeout;
        co_return co_await run(std::move(request.command), std::move(options));
    };
    ports.cancel = std::move(runs.cancel);
    ports.newRunId = std::move(runs.newRunId);
    ports.locked = std::move(runs.locked);
    auto *model = new ServerStatsModel(windowsHost(*host), std::move(ports), parent);
    if (runs.lock) connect(runs.lock, &app::AppLock::changed, model, &ServerStatsModel::lockChanged);
    return model;
}

LiveRun &ServerStatsModel::loop()
{
    if (!_loop) _loop = new LiveRun([this] { return start(); }, [this](uint64_t id) { cancelRun(id); }, this);
    return *_loop;
}

std::optional<uint64_t> ServerStatsModel::loopRunId() const { return _loop ? _loop->runId() : std::nullopt; }

void ServerStatsModel::notify()
{
    if (!_disposed) Q_EMIT changed();
}

void ServerStatsModel::cancelRun(uint64_t runId)
{
    if (_ports.cancel) _ports.cancel(runId);
}

void ServerStatsModel::cancelFirstReading()
{
    if (_firstReading) _ports.clock->cancel(std::exchange(_firstReading, 0));
}

void ServerStatsModel::watch()
{
    if (_disposed) return;
    loop().want();
    if (!_info && !_looking) refresh();
}

QCoro::Task<void> ServerStatsModel::retry()
{
    if (_disposed) co_return;
    _phase = StatsPhase::reading;
    _problem.reset();
    _stopped = false;
    _info.reset();
    _misses = 0;
    co_await refresh();
}

QCoro::Task<void> ServerStatsModel::refresh()
{
    if (_looking || _disposed) co_return;
    _looking = true;
    notify();
    QPointer<ServerStatsModel> self(this);
    auto settle = [this] {
        _looking = false;
        if (_stopped && _phase != StatsPhase::unsupported) {
            _stopped = false;
            loop().restart();
        } else {
            loop().check();
        }
        notify();
    };
    Look result;
    try {
        result = co_await look();
    } catch (...) {
        if (self && !_disposed) settle();
        throw;
    }
    if (!self) co_return;
    if (_disposed) {
        _looking = false;
        co_return;
    }
    if (result.error) {
        _problem = problemOf(*result.error);
        if (!_stats.latest) _phase = StatsPhase::failed;
    } else {
        ServerInfo info = parseStatsInfo(result.output);
        if (info.unsupportedName) {
            _info = std::move(info);
            _phase = StatsPhase::unsupported;
            _looking = false;
            loop().check();
            notify();
            co_return;
        }
        if (!info.system) {
            _problem = problems::restricted;
            _phase = StatsPhase::failed;
            settle();
            co_return;
        }
        _info = std::move(info);
        _problem.reset();
    }
    settle();
}

QCoro::Task<ServerStatsModel::Look> ServerStatsModel::look()
{
    if (_windows) co_return co_await collect(statsWindowsInfoScript(), true);
    QPointer<ServerStatsModel> self(this);
    Look posix = co_await collect(statsInfoScript(), false);
    if (!self || _disposed || posix.error) co_return posix;
    const ServerInfo info = parseStatsInfo(posix.output);
    if (info.system || (info.unsupportedName && *info.unsupportedName != QLatin1String("Windows"))) co_return posix;
    Look windows = co_await collect(statsWindowsInfoScript(), true);
    if (!self || _disposed) co_return posix;
    if (!windows.error && parseStatsInfo(windows.output).system == StatsOs::Windows) {
        _windows = true;
        co_return windows;
    }
    co_return posix;
}

QCoro::Task<ServerStatsModel::Look> ServerStatsModel::collect(const QString &script, bool windows)
{
    const uint64_t runId = _ports.newRunId();
    // Held by the run, the time-out and this wait alike; deleted later, never inside its signal.
    std::shared_ptr<Collecting> state(new Collecting, [](Collecting *c) { c->deleteLater(); });
    auto cancel = _ports.cancel;
    RunRequest request;
    request.command = windows ? statsWindowsCommand() : QStringLiteral("sh -s");
    request.stdinBytes = utf8(script);
    request.runId = runId;
    request.timeout = firstReadingWithin;
    std::weak_ptr<Collecting> weak = state;
    request.onOutput = [weak, cancel, runId](const QString &piece) {
        const auto s = weak.lock();
        if (!s || s->overFull || s->settled) return;
        if (!piece.isEmpty()) s->received = true;
        s->buffer += piece;
        if (s->buffer.size() > outputCap) {
            s->overFull = true;
            s->buffer.clear();
            if (cancel) cancel(runId);
        }
    };
    [](std::function<QCoro::Task<app::ServerRun>(RunRequest)> run, RunRequest request,
       std::shared_ptr<Collecting> s) -> QCoro::Task<void> {
        app::ServerRun result = co_await run(std::move(request));
        s->result = std::move(result);
        s->settle();
    }(_ports.run, std::move(request), state);
    const std::shared_ptr<app::SessionClock> clock = _ports.clock;
    const int timer = state->settled ? 0 : clock->start(std::chrono::milliseconds(firstLookWithin).count(), [weak] {
        if (const auto s = weak.lock(); s && !s->settled) {
            s->timedOut = true;
            s->settle();
        }
    });
    if (!state->settled) co_await qCoro(state.get(), &Collecting::done);
    if (timer) clock->cancel(timer);
    if (state->timedOut) {
        if (cancel) cancel(runId);
        co_return Look{problems::slow, QString()};
    }
    if (state->overFull) co_return Look{problems::tooMuch, QString()};
    const app::ServerRun &result = *state->result;
    if (!state->received && result.error == QStringLiteral("timed out")) co_return Look{problems::slow, QString()};
    // Any output at all wins over an error.
    co_return Look{state->received ? std::nullopt : result.error, state->buffer};
}

std::optional<uint64_t> ServerStatsModel::start()
{
    if (_disposed || !_info || _looking || _phase == StatsPhase::unsupported || _stopped) return std::nullopt;
    const uint64_t runId = _ports.newRunId();
    auto run = std::make_shared<LoopRun>(runId);
    _sinceLastMs = _ports.clock->nowMs();
    cancelFirstReading();
    if (!_stats.latest)
        _firstReading = _ports.clock->start(std::chrono::milliseconds(firstReadingWithin).count(),
                                            [this, runId] { firstReadingDue(runId); });
    RunRequest request;
    request.command = _windows ? statsWindowsCommand() : QStringLiteral("sh -s");
    request.stdinBytes = utf8(_windows ? statsWindowsLoopScript(_processes) : statsLoopScript(_processes));
    request.runId = runId;
    request.timeout = loopRunFor;
    QPointer<ServerStatsModel> self(this);
    request.onOutput = [self, run](const QString &piece) {
        if (self) self->loopOutput(run, piece);
    };
    [](std::function<QCoro::Task<app::ServerRun>(RunRequest)> runner, RunRequest request,
       QPointer<ServerStatsModel> self, uint64_t id) -> QCoro::Task<void> {
        const app::ServerRun result = co_await runner(std::move(request));
        if (self) self->loopEnded(id, result);
    }(_ports.run, std::move(request), self, runId);
    return runId;
}

void ServerStatsModel::loopOutput(const std::shared_ptr<LoopRun> &run, const QString &piece)
{
    if (_disposed || run->stop) return;
    const QStringList blocks = run->stream.add(piece);
    bool tooLong = run->stream.heldLength() > outputCap;
    for (const QString &block : blocks) tooLong = tooLong || block.size() > outputCap;
    if (tooLong) {
        run->stop = true;
        _problem = problems::tooMuch;
        cancelRun(run->runId);
        return;
    }
    for (const QString &block : blocks) {
        if (run->stop || _disposed) break;
        if (const auto problem = read(block)) {
            run->stop = true;
            _problem = *problem;
            cancelRun(run->runId);
        }
    }
}

std::optional<QString> ServerStatsModel::read(const QString &block)
{
    const StatsSample sample = parseStatsSample(block, _info ? &*_info : nullptr);
    if (sample.unsupportedName) {
        _phase = StatsPhase::unsupported;
        notify();
        return std::nullopt;
    }
    const bool figures = sample.uptime || sample.cpuTicks || sample.cpuPercent || sample.ramTotal;
    if (!sample.system || !figures) {
        if (_stats.latest) return std::nullopt;
        if (++_misses >= 2) return sample.system ? problems::hidden : problems::unexpected;
        return std::nullopt;
    }
    _misses = 0;
    cancelFirstReading();
    const int64_t now = _ports.clock->nowMs();
    const std::chrono::duration<double> elapsed = std::chrono::milliseconds(now - std::exchange(_sinceLastMs, now));
    _stats.add(sample, elapsed, _info ? &*_info : nullptr);
    _phase = StatsPhase::ready;
    _problem.reset();
    notify();
    return std::nullopt;
}

void ServerStatsModel::loopEnded(uint64_t runId, const app::ServerRun &result)
{
    if (_disposed || !_loop || !_loop->ended(runId)) return;
    _stopped = true;
    if (!_stats.latest) {
        _phase = StatsPhase::failed;
        if (!_problem) _problem = result.error ? problemOf(*result.error) : problems::restricted;
    }
    notify();
}

void ServerStatsModel::firstReadingDue(uint64_t runId)
{
    _firstReading = 0;
    if (_disposed || _stats.latest) return;
    if (!_loop || !_loop->ended(runId)) return;
    cancelRun(runId);
    _stopped = true;
    _phase = StatsPhase::failed;
    _problem = problems::slow;
    notify();
}

void ServerStatsModel::setProcesses(bool processes)
{
    if (_disposed || processes == _processes) return;
    _processes = processes;
    if (!processes) _stats.clearProcessRows();
    notify();
    loop().restart();
}

void ServerStatsModel::sortByMemory(bool byMemory)
{
    _byMemory = byMemory;
    notify();
}

void ServerStatsModel::setVisible(bool visible)
{
    _visible = visible;
    apply();
}

void ServerStatsModel::lockChanged() { apply(); }

void ServerStatsModel::apply()
{
    if (_disposed) return;
    loop().setVisible(_visible && !(_ports.locked && _ports.locked()));
}

void ServerStatsModel::dispose()
{
    if (_disposed) return;
    _disposed = true;
    cancelFirstReading();
    if (_loop) _loop->dispose();
}

} // namespace stats

#include "ServerStatsModel.moc"
