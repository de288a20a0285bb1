#include "app/containers/model/DockerCleanup.h"

#include "app/containers/model/ContainersModel.h"
#include "app/containers/model/DockerResources.h"

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace containers {

DockerCleanup::DockerCleanup(ContainersModel &model, QObject *parent) : QObject(parent), _model(&model) { }

DockerCleanup::~DockerCleanup() { dispose(); }

void DockerCleanup::notify()
{
    if (!_disposed) Q_EMIT changed();
}

bool DockerCleanup::readOnly() const { return !_model || _model->readOnly(); }

std::vector<PruneKind> DockerCleanup::kinds() const
{
    std::vector<PruneKind> out;
    for (const DiskUse &use : _uses)
        if (std::find(out.begin(), out.end(), use.kind) == out.end()) out.push_back(use.kind);
    out.push_back(PruneKind::networks);
    std::sort(out.begin(), out.end(), [](PruneKind a, PruneKind b) { return pruneKindRank(a) < pruneKindRank(b); });
    return out;
}

std::optional<DiskUse> DockerCleanup::of(PruneKind kind) const
{
    for (const DiskUse &use : _uses)
        if (use.kind == kind) return use;
    return std::nullopt;
}

DockerResources *DockerCleanup::list(PruneKind kind) const
{
    const auto it = _lists.find(kind);
    return it == _lists.end() ? nullptr : it->second.data();
}

bool DockerCleanup::canClean(PruneKind kind) const
{
    if (kind == PruneKind::networks) return _unusedNetworks > 0;
    const auto use = of(kind);
    return use && !use->empty();
}

int DockerCleanup::unused(PruneKind kind) const
{
    if (kind == PruneKind::networks) return _unusedNetworks;
    const auto use = of(kind);
    return use ? use->unused() : 0;
}

double DockerCleanup::reclaimableOf(const std::set<PruneKind> &kinds) const
{
    double sum = 0;
    for (const PruneKind kind : kinds)
        if (const auto use = of(kind)) sum += use->reclaimable.value_or(0);
    return sum;
}

double DockerCleanup::preview() const { return reclaimableOf(_chosen); }

bool DockerCleanup::needsAsking() const
{
    // Stopped containers take their data and logs with them: asked for as images and volumes are.
    return _chosen.count(PruneKind::images) || _chosen.count(PruneKind::volumes) ||
        _chosen.count(PruneKind::containers);
}

void DockerCleanup::toggle(PruneKind kind)
{
    if (!canClean(kind)) return;
    if (!_chosen.erase(kind)) _chosen.insert(kind);
    notify();
}

void DockerCleanup::toggleShown(PruneKind kind)
{
    if (_disposed || (kind != PruneKind::images && kind != PruneKind::volumes)) return;
    if (_shown.erase(kind)) {
        notify();
        return;
    }
    _shown.insert(kind);
    if (!list(kind) && _model) {
        auto *resources = new DockerResources(
            *_model, kind == PruneKind::images ? DockerKind::images : DockerKind::volumes, this);
        connect(resources, &DockerResources::changed, this, &DockerCleanup::notify);
        _lists[kind] = resources;
        resources->load();
    }
    notify();
}

QCoro::Task<void> DockerCleanup::load()
{
    if (!_model || !_model->cli() || _loading || _disposed) co_return;
    _loading = true;
    notify();
    ContainersModel::RunRequest request;
    request.command = _model->cli()->cleanupInfo();
    request.stdinBytes = _model->input();
    request.timeout = ContainersModel::actionWithin;
    QPointer<DockerCleanup> self(this);
    app::ServerRun result;
    try {
        result = co_await _model->run(std::move(request));
    } catch (...) {
        if (self) {
            _loading = false;
            notify();
            Q_EMIT loadEnded();
        }
        throw;
    }
    if (!self) co_return;
    if (_disposed) {
        _loading = false;
        Q_EMIT loadEnded();
        co_return;
    }
    if (result.error) {
        _error = result.error;
    } else {
        auto [networks, uses] = parseCleanupInfo(result.output);
        _uses = std::move(uses);
        _unusedNetworks = networks;
        if (_uses.empty() && result.exitCode.value_or(0) != 0) _error = result.output.trimmed();
        else _error.reset();
        if (!_uses.empty() && !_defaulted) {
            _defaulted = true;
            for (const PruneKind kind : {PruneKind::containers, PruneKind::buildCache})
                if (canClean(kind)) _chosen.insert(kind);
        }
        for (auto it = _chosen.begin(); it != _chosen.end();) it = canClean(*it) ? std::next(it) : _chosen.erase(it);
    }
    _loading = false;
    notify();
    Q_EMIT loadEnded();
}

QCoro::Task<std::optional<QString>> DockerCleanup::run()
{
    if (!_model || !_model->cli() || _model->readOnly() || _running || _chosen.empty() || _disposed)
        co_return std::nullopt;
    _running = true;
    _freed.reset();
    notify();
    const std::set<PruneKind> kinds = _chosen;
    const double before = reclaimableOf(kinds);
    ContainersModel::RunRequest request;
    request.command = _model->cli()->prune(kinds);
    request.stdinBytes = _model->input();
    request.timeout = pruneWithin;
    QPointer<DockerCleanup> self(this);
    app::ServerRun result;
    std::exception_ptr thrown;
    try {
        result = co_await _model->run(std::move(request));
    } catch (...) {
        thrown = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    if (_disposed) {
        _running = false;
        co_return std::nullopt;
    }
    std::optional<QString> failure;
    std::optional<double> reported;
    if (!thrown) {
        if (result.error) {
            failure = result.error;
        } else {
            reported = parseFreed(result.output);
            if (result.exitCode.value_or(0) != 0)
                failure = result.output.trimmed().isEmpty() ? QStringLiteral("exit %1").arg(*result.exitCode)
                                                            : result.output.trimmed();
        }
    }
    _running = false;
    if (reported) _freed = *reported;
    notify();
    // The figures after the run: a load already under way may predate it, so one more follows.
    if (_loading) co_await qCoro(this, &DockerCleanup::loadEnded);
    if (!self || _disposed) co_return std::nullopt;
    co_await load();
    if (!self || _disposed) co_return std::nullopt;
    if (!thrown && !result.error && !reported) {
        // Podman's prunes name no total: the drop of the runtime's own reclaimable figures.
        _freed = std::max(0.0, before - reclaimableOf(kinds));
        notify();
    }
    for (const auto &[kind, resources] : _lists)
        if (resources) resources->load();
    _model->refresh(true);
    if (thrown) std::rethrow_exception(thrown);
    co_return failure;
}

void DockerCleanup::dispose()
{
    if (_disposed) return;
    _disposed = true;
    for (const auto &[kind, resources] : _lists)
        if (resources) resources->dispose();
}

} // namespace containers
