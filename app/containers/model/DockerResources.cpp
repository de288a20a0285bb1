#include "app/containers/model/DockerResources.h"

#include "app/containers/model/ContainersModel.h"

#include <algorithm>

namespace containers {

DockerResources::DockerResources(ContainersModel &model, DockerKind kind, QObject *parent)
    : QObject(parent), _model(&model), _kind(kind)
{ }

void DockerResources::notify()
{
    if (!_disposed) Q_EMIT changed();
}

void DockerResources::dispose() { _disposed = true; }

bool DockerResources::readOnly() const { return !_model || _model->readOnly(); }

int DockerResources::count() const
{
    switch (_kind) {
    case DockerKind::images:
        return int(_images.size());
    case DockerKind::volumes:
        return int(_volumes.size());
    case DockerKind::networks:
        return int(_networks.size());
    }
    return 0;
}

QCoro::Task<void> DockerResources::load()
{
    if (!_model || !_model->cli() || _loading || _disposed) co_return;
    _loading = true;
    notify();
    const DockerCli cli = *_model->cli();
    ContainersModel::RunRequest request;
    request.command = _kind == DockerKind::images ? cli.images()
        : _kind == DockerKind::volumes            ? cli.volumes()
                                                  : cli.networks();
    request.stdinBytes = _model->input();
    request.timeout = ContainersModel::actionWithin;
    QPointer<DockerResources> self(this);
    app::ServerRun result;
    try {
        result = co_await _model->run(std::move(request));
    } catch (...) {
        if (self) {
            _loading = false;
            notify();
        }
        throw;
    }
    if (!self) co_return;
    if (_disposed) {
        _loading = false;
        co_return;
    }
    if (result.error) {
        _error = result.error;
    } else {
        _error.reset();
        switch (_kind) {
        case DockerKind::images:
            _images = parseImages(result.output);
            break;
        case DockerKind::volumes:
            _volumes = parseVolumes(result.output);
            break;
        case DockerKind::networks:
            _networks = parseNetworks(result.output);
            break;
        }
        if (count() == 0 && result.exitCode.value_or(0) != 0) _error = result.output.trimmed();
        _loaded = true;
    }
    _loading = false;
    notify();
}

QCoro::Task<std::optional<QString>> DockerResources::remove(QString value)
{
    if (!_model || !_model->cli() || _model->readOnly() || _disposed || _removing.count(value)) co_return std::nullopt;
    _removing.insert(value);
    notify();
    QPointer<DockerResources> self(this);
    std::optional<QString> failure;
    try {
        const DockerCli cli = *_model->cli();
        ContainersModel::RunRequest request;
        request.command = _kind == DockerKind::images ? cli.removeImage(value)
            : _kind == DockerKind::volumes            ? cli.removeVolume(value)
                                                      : cli.removeNetwork(value);
        request.stdinBytes = _model->input();
        request.timeout = ContainersModel::actionWithin;
        const app::ServerRun result = co_await _model->run(std::move(request));
        if (!self) co_return std::nullopt;
        if (result.error) failure = result.error;
        else if (result.exitCode.value_or(0) != 0)
            failure = result.output.trimmed().isEmpty() ? QStringLiteral("exit %1").arg(*result.exitCode)
                                                        : result.output.trimmed();
    } catch (const DockerArgumentError &error) {
        failure = QString::fromStdString(error.what());
    }
    if (!self) co_return std::nullopt;
    _removing.erase(value);
    if (_disposed) co_return std::nullopt;
    notify();
    co_await load();
    co_return failure;
}

int DockerResources::updatesAvailable() const
{
    return int(std::count_if(_updates.begin(), _updates.end(),
                             [](const auto &entry) { return entry.second == ImageUpdate::available; }));
}

QStringList DockerResources::checkedRefs() const
{
    QStringList refs;
    for (const DockerImage &image : _images) {
        if (!image.tagged()) continue;
        const QString ref = image.ref();
        if (isImageRef(ref) && !refs.contains(ref)) refs << ref;
        if (refs.size() == mostChecked) break;
    }
    return refs;
}

QCoro::Task<void> DockerResources::checkUpdates()
{
    if (!_model || !_model->cli() || _checking || _kind != DockerKind::images || _disposed) co_return;
    const QStringList refs = checkedRefs();
    if (refs.isEmpty()) co_return;
    _checking = true;
    notify();
    QPointer<DockerResources> self(this);
    app::ServerRun result;
    try {
        ContainersModel::RunRequest request;
        request.command = _model->cli()->checkUpdates(refs);
        request.stdinBytes = _model->input();
        request.timeout = checkWithin;
        result = co_await _model->run(std::move(request));
    } catch (...) {
        if (self) {
            _checking = false;
            notify();
        }
        throw;
    }
    if (!self) co_return;
    _checking = false;
    if (_disposed) co_return;
    if (result.error) _error = result.error;
    else _updates = parseUpdates(result.output);
    notify();
}

} // namespace containers
