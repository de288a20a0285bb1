#include "app/containers/model/ContainersModel.h"

#include "app/connections/tools/RunOnServer.h"
#include "app/containers/model/ContainerDetail.h"
#include "app/containers/model/ContainerLog.h"
#include "app/lock/service/AppLock.h"
#include "app/sessions/ToolConnections.h"
#include "data/containers/DockerList.h"
#include "data/containers/SudoPasswords.h"
#include "data/stats/LiveRun.h"
#include "data/stats/MarkedStream.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

#include <QPointer>
#include <QRegularExpression>

namespace containers {

namespace {

std::vector<uint8_t> utf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QString workingKey(const QString &project) { return QStringLiteral("project:") + project; }

// The failing command's own words: its output, or its exit code when it printed nothing.
std::optional<QString> failureOf(const app::ServerRun &run, qsizetype lastLines = 0)
{
    if (run.error) return run.error;
    if (run.exitCode.value_or(0) == 0) return std::nullopt;
    QString text = run.output.trimmed();
    if (text.isEmpty()) return QStringLiteral("exit %1").arg(*run.exitCode);
    if (lastLines > 0) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        text = lines.mid(std::max<qsizetype>(0, lines.size() - lastLines)).join(QLatin1Char('\n'));
    }
    return text;
}

} // namespace

bool &containersShowStopped()
{
    static bool shown = true;
    return shown;
}

struct ContainersModel::LoopRun {
    explicit LoopRun(uint64_t id) : runId(id), stream(QStringLiteral("QV-PS-END")) { }
    uint64_t runId;
    stats::MarkedStream stream;
    bool overflowed = false;
};

ContainersModel::ContainersModel(QString hostId, bool readOnly, Ports ports, QObject *parent)
    : QObject(parent), _hostId(std::move(hostId)), _readOnly(readOnly), _ports(std::move(ports)),
      _showStopped(containersShowStopped())
{
    _timer.setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(quietEvery));
    connect(&_timer, &QTimer::timeout, this, &ContainersModel::tick);
}

ContainersModel::~ContainersModel() { dispose(); }

ContainersModel *ContainersModel::of(app::ToolConnections &connections, std::shared_ptr<vault::Host> host,
                                     QObject *parent)
{
    app::HostRuns runs = app::hostRuns(connections, host);
    Ports ports;
    ports.run = [run = runs.run](RunRequest request) -> QCoro::Task<app::ServerRun> {
        app::ServerRunOptions options;
        options.onOutput = std::move(request.onOutput);
        if (request.runId) options.runId = request.runId;
        options.stdinBytes = std::move(request.stdinBytes);
        options.timeout = request.timeout;
        co_return co_await run(std::move(request.command), std::move(options));
    };
    ports.cancel = std::move(runs.cancel);
    ports.newRunId = std::move(runs.newRunId);
    ports.locked = std::move(runs.locked);
    const bool readOnly = !connections.data().canWriteIn(host->vaultId);
    auto *model = new ContainersModel(host->id, readOnly, std::move(ports), parent);
    if (runs.lock) connect(runs.lock, &app::AppLock::changed, model, &ContainersModel::lockChanged);
    return model;
}

stats::LiveRun &ContainersModel::loop()
{
    if (!_loop)
        _loop = new stats::LiveRun([this] { return startLoop(); }, [this](uint64_t id) { cancelRun(id); }, this);
    return *_loop;
}

std::optional<uint64_t> ContainersModel::loopRunId() const { return _loop ? _loop->runId() : std::nullopt; }

void ContainersModel::notify()
{
    if (!_disposed) Q_EMIT changed();
}

void ContainersModel::cancelRun(uint64_t runId)
{
    if (_ports.cancel) _ports.cancel(runId);
}

QCoro::Task<app::ServerRun> ContainersModel::run(RunRequest request) { return _ports.run(std::move(request)); }

void ContainersModel::watch()
{
    if (_disposed) return;
    apply();
    _timer.start();
    loop().want();
    if (!_updatedAt && !_busy) refresh();
}

void ContainersModel::apply()
{
    if (_disposed) return;
    const bool shown = _visible && !(_ports.locked && _ports.locked());
    loop().setVisible(shown);
    if (!shown) _timer.stop();
    else if (!_timer.isActive() && loop().wanted()) _timer.start();
}

void ContainersModel::setVisible(bool visible)
{
    if (_disposed || visible == _visible) return;
    _visible = visible;
    // A page that comes back starts its loop again, and reads the list at once if none runs.
    if (visible) _loopEnded = false;
    apply();
    if (visible) tick();
}

void ContainersModel::lockChanged()
{
    apply();
    Q_EMIT lockStateChanged();
}

bool ContainersModel::locked() const { return _ports.locked && _ports.locked(); }

void ContainersModel::tick()
{
    if (_disposed || !_visible || (_ports.locked && _ports.locked()) || !stats::appOnScreen()) return;
    if (_loop && _loop->runId()) return;
    refresh(true);
}

void ContainersModel::dispose()
{
    if (_disposed) return;
    _disposed = true;
    _timer.stop();
    if (_loop) _loop->dispose();
    SudoPasswords::forget(_hostId);
}

std::optional<std::vector<uint8_t>> ContainersModel::input() const
{
    if (!_cli || _cli->access() != DockerAccess::sudoPassword) return std::nullopt;
    const std::optional<QString> password = SudoPasswords::of(_hostId);
    if (!password) return std::nullopt;
    return utf8(*password + QLatin1Char('\n'));
}

QCoro::Task<void> ContainersModel::refresh(bool quiet)
{
    if (_busy || _disposed || (quiet && _phase != ContainersPhase::ready)) co_return;
    _busy = true;
    if (!quiet) notify();
    QPointer<ContainersModel> self(this);
    auto settle = [this] {
        _busy = false;
        notify();
        if (!_disposed) loop().check();
    };
    try {
        if (!_cli) {
            co_await probe();
        } else {
            RunRequest request;
            request.command = _cli->list();
            request.stdinBytes = input();
            request.timeout = probeWithin;
            const app::ServerRun result = co_await _ports.run(std::move(request));
            if (!self) co_return;
            if (!_disposed) {
                const QString output = result.output;
                const QString lead = output.trimmed();
                if (result.error) {
                    _error = result.error;
                    if (!quiet) _phase = ContainersPhase::failed;
                } else if (result.exitCode.value_or(0) != 0 && !lead.startsWith(QLatin1Char('{')) &&
                           !lead.startsWith(QLatin1Char('['))) {
                    if (isPermissionDenied(output) || sudoPasswordWrong(output)) {
                        // Access was lost, or the remembered password no longer works.
                        _cli.reset();
                        co_await probe();
                        if (!self) co_return;
                    } else {
                        _error = lead;
                        _phase = isDaemonDown(output) ? ContainersPhase::notRunning : ContainersPhase::failed;
                    }
                } else {
                    _containers = parseDockerPs(output);
                    _updatedAt = QDateTime::currentDateTime();
                    _phase = ContainersPhase::ready;
                    _error.reset();
                }
            }
        }
    } catch (...) {
        if (self) settle();
        throw;
    }
    if (self) settle();
}

QCoro::Task<void> ContainersModel::probe()
{
    RunRequest request;
    request.command = dockerProbeCommand();
    request.timeout = probeWithin;
    QPointer<ContainersModel> self(this);
    const app::ServerRun result = co_await _ports.run(std::move(request));
    if (!self || _disposed) co_return;
    if (result.error) {
        _error = result.error;
        _phase = ContainersPhase::failed;
        co_return;
    }
    DockerProbe found = parseDockerProbe(result.output);
    if (auto *failed = std::get_if<DockerFailed>(&found)) {
        _error = failed->message;
        _phase = ContainersPhase::failed;
    } else if (auto *down = std::get_if<DockerNotRunning>(&found)) {
        _runtime = down->runtime;
        _phase = ContainersPhase::notRunning;
    } else if (auto *denied = std::get_if<DockerDenied>(&found)) {
        _runtime = denied->runtime;
        _sudoAsks = denied->sudoWantsPassword;
        const std::optional<QString> kept = SudoPasswords::of(_hostId);
        if (_sudoAsks && kept) {
            const bool worked = co_await trySudo(*kept);
            if (!self || _disposed) co_return;
            if (worked) co_return;
            // A remembered password that fails is forgotten at once.
            SudoPasswords::forget(_hostId);
        }
        _phase = ContainersPhase::denied;
    } else if (auto *ready = std::get_if<DockerReady>(&found)) {
        _cli = ready->cli;
        _runtime = ready->cli.runtime();
        _containers = std::move(ready->containers);
        _updatedAt = QDateTime::currentDateTime();
        _phase = ContainersPhase::ready;
        _error.reset();
    } else {
        _phase = ContainersPhase::missing;
    }
}

QCoro::Task<bool> ContainersModel::trySudo(QString password)
{
    const DockerCli cli(_runtime, DockerAccess::sudoPassword);
    RunRequest request;
    request.command = cli.list();
    request.stdinBytes = utf8(password + QLatin1Char('\n'));
    request.timeout = probeWithin;
    QPointer<ContainersModel> self(this);
    const app::ServerRun result = co_await _ports.run(std::move(request));
    if (!self || _disposed || result.error || result.exitCode.value_or(-1) != 0 || sudoPasswordWrong(result.output))
        co_return false;
    _cli = cli;
    _containers = parseDockerPs(result.output);
    _updatedAt = QDateTime::currentDateTime();
    _phase = ContainersPhase::ready;
    _error.reset();
    co_return true;
}

QCoro::Task<bool> ContainersModel::useSudo(QString password)
{
    if (password.isEmpty() || _busy || _disposed) co_return false;
    _busy = true;
    notify();
    QPointer<ContainersModel> self(this);
    bool worked = false;
    try {
        worked = co_await trySudo(password);
    } catch (...) {
        if (self) {
            _busy = false;
            notify();
        }
        throw;
    }
    if (!self) co_return false;
    if (worked && !_disposed) SudoPasswords::keep(_hostId, password);
    else SudoPasswords::forget(_hostId);
    _busy = false;
    notify();
    // The live list starts now rather than at the next quiet tick.
    if (worked && !_disposed) loop().check();
    co_return worked && !_disposed;
}

std::optional<uint64_t> ContainersModel::startLoop()
{
    if (!_cli || _phase != ContainersPhase::ready || _loopEnded || _disposed) return std::nullopt;
    auto loopRun = std::make_shared<LoopRun>(_ports.newRunId());
    RunRequest request;
    request.command = _cli->listLoop(loopPollSeconds);
    request.stdinBytes = input();
    request.runId = loopRun->runId;
    request.timeout = liveRunFor;
    QPointer<ContainersModel> self(this);
    request.onOutput = [self, loopRun](const QString &piece) {
        if (!self || self->_disposed || loopRun->overflowed) return;
        const QStringList blocks = loopRun->stream.add(piece);
        if (loopRun->stream.heldLength() > markerWaitCap) {
            loopRun->overflowed = true;
            self->cancelRun(loopRun->runId);
            return;
        }
        if (blocks.isEmpty()) return;
        self->_containers = parseDockerPs(blocks.back());
        self->_updatedAt = QDateTime::currentDateTime();
        self->notify();
    };
    [](QPointer<ContainersModel> model, std::shared_ptr<LoopRun> run, RunRequest request) -> QCoro::Task<void> {
        const app::ServerRun result = co_await model->_ports.run(std::move(request));
        (void)result;
        if (!model || model->_disposed) co_return;
        if (model->loop().ended(run->runId)) {
            model->_loopEnded = true;
            model->notify();
        }
    }(self, loopRun, std::move(request));
    return loopRun->runId;
}

void ContainersModel::search(const QString &text)
{
    _query = text;
    notify();
}

void ContainersModel::setShowStopped(bool value)
{
    containersShowStopped() = value;
    _showStopped = value;
    notify();
}

std::vector<ContainerGroup> ContainersModel::shownGroups() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = _query.trimmed().toLower().split(blanks, Qt::SkipEmptyParts);
    std::vector<DockerContainer> shown;
    for (const DockerContainer &c : _containers) {
        if (words.isEmpty()) {
            if (_showStopped || c.running) shown.push_back(c);
            continue;
        }
        const QString text = QStringList{c.name, c.image, c.project().value_or(QString()),
                                         c.ports.join(QLatin1Char(' '))}
                                 .join(QLatin1Char(' '))
                                 .toLower();
        if (std::all_of(words.begin(), words.end(), [&](const QString &w) { return text.contains(w); }))
            shown.push_back(c);
    }
    return groupByProject(shown);
}

int ContainersModel::runningCount() const
{
    return int(std::count_if(_containers.begin(), _containers.end(),
                             [](const DockerContainer &c) { return c.running && !c.paused; }));
}

int ContainersModel::stoppedCount() const
{
    return int(
        std::count_if(_containers.begin(), _containers.end(), [](const DockerContainer &c) { return !c.running; }));
}

std::optional<ComposeProject> ContainersModel::project(const QString &name) const
{
    for (const ContainerGroup &group : groupByProject(_containers))
        if (group.project == name) return composeProjectOf(group);
    return std::nullopt;
}

bool ContainersModel::projectBusy(const QString &name) const { return _working.count(workingKey(name)) != 0; }

QCoro::Task<std::optional<QString>> ContainersModel::act(DockerContainer container, ContainerVerb verb)
{
    // A read-only host is refused here as well as by the pages' missing controls.
    if (!_cli || _readOnly || _disposed || _working.count(container.id)) co_return std::nullopt;
    QString command;
    try {
        command = _cli->action(verb, container.id);
    } catch (const DockerArgumentError &error) {
        co_return QString::fromStdString(error.what());
    }
    const QString key = container.id;
    _working.insert(key);
    notify();
    QPointer<ContainersModel> self(this);
    RunRequest request;
    request.command = command;
    request.stdinBytes = input();
    request.timeout = actionWithin;
    app::ServerRun result;
    try {
        result = co_await _ports.run(std::move(request));
    } catch (...) {
        if (self) {
            _working.erase(key);
            notify();
        }
        throw;
    }
    if (!self) co_return std::nullopt;
    _working.erase(key);
    if (_disposed) co_return std::nullopt;
    const std::optional<QString> failure = failureOf(result);
    notify();
    co_await refresh(true);
    co_return failure;
}

QCoro::Task<std::optional<QString>> ContainersModel::actOnProject(ComposeProject project, ComposeVerb verb)
{
    const QString key = workingKey(project.name);
    if (!_cli || _readOnly || _disposed || _working.count(key)) co_return std::nullopt;
    QString command;
    try {
        command = _cli->composeAction(project, verb);
    } catch (const DockerArgumentError &error) {
        co_return QString::fromStdString(error.what());
    }
    _working.insert(key);
    notify();
    QPointer<ContainersModel> self(this);
    RunRequest request;
    request.command = command;
    request.stdinBytes = input();
    request.timeout = verb == ComposeVerb::update ? composeUpdateWithin : composeWithin;
    app::ServerRun result;
    try {
        result = co_await _ports.run(std::move(request));
    } catch (...) {
        if (self) {
            _working.erase(key);
            notify();
        }
        throw;
    }
    if (!self) co_return std::nullopt;
    _working.erase(key);
    if (_disposed) co_return std::nullopt;
    std::optional<QString> failure;
    if (result.error) failure = result.error;
    else if (result.output.contains(QLatin1String("QV-COMPOSE-MISSING")))
        failure = QStringLiteral("docker compose is not installed");
    else failure = failureOf(result, 6);
    notify();
    co_await refresh(true);
    co_return failure;
}

QString ContainersModel::shellCommand(const DockerContainer &container) const
{
    return (_cli ? *_cli : DockerCli(_runtime, DockerAccess::direct)).shell(container.id);
}

ContainerLog *ContainersModel::logs(const DockerContainer &container, QObject *parent)
{
    const QString id = container.id;
    auto *log = new ContainerLog(
        *this, container.name, [id](const DockerCli &cli) { return cli.logs(id); }, parent);
    log->start();
    return log;
}

ContainerLog *ContainersModel::projectLogs(const ComposeProject &project, QObject *parent)
{
    auto *log = new ContainerLog(
        *this, project.name, [project](const DockerCli &cli) { return cli.composeLogs(project); }, parent);
    log->start();
    return log;
}

ContainerDetail *ContainersModel::detail(const DockerContainer &container, QObject *parent)
{
    return new ContainerDetail(*this, container, parent);
}

} // namespace containers
