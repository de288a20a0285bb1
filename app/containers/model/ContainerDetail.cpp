#include "app/containers/model/ContainerDetail.h"

#include "app/containers/model/ContainersModel.h"
#include "data/stats/LiveRun.h"
#include "data/stats/MarkedStream.h"

#include <memory>

namespace containers {

namespace {

const QString kInspectEnd = QStringLiteral("QV-INSPECT-END");
const QString kStatsEnd = QStringLiteral("QV-STATS-END");

QString clipped(const QString &text)
{
    if (text.size() <= ContainerDetail::clipAt) return text;
    return text.left(ContainerDetail::clipAt) + QStringLiteral("…");
}

bool follows(const DockerContainer &container) { return container.running && !container.paused; }

} // namespace

struct ContainerDetail::Run {
    explicit Run(uint64_t id) : runId(id), stream(kInspectEnd) { }
    uint64_t runId;
    stats::MarkedStream stream;
    bool inspected = false;
    bool overflowed = false;
};

ContainerDetail::ContainerDetail(ContainersModel &model, const DockerContainer &container, QObject *parent)
    : QObject(parent), _model(&model), _id(container.id), _follow(follows(container))
{
    _live = new stats::LiveRun([this] { return start(); },
                               [this](uint64_t id) {
                                   if (_model) _model->cancelRun(id);
                               },
                               this);
    connect(&model, &ContainersModel::lockStateChanged, this, &ContainerDetail::lockChanged);
}

ContainerDetail::~ContainerDetail() { dispose(); }

std::optional<uint64_t> ContainerDetail::runId() const { return _live ? _live->runId() : std::nullopt; }

void ContainerDetail::watch()
{
    if (_disposed) return;
    apply();
    _live->want();
}

void ContainerDetail::setVisible(bool visible)
{
    if (_disposed) return;
    _visible = visible;
    apply();
}

void ContainerDetail::lockChanged() { apply(); }

void ContainerDetail::apply()
{
    if (_disposed) return;
    const bool shown = _visible && !(_model && _model->locked());
    _live->setVisible(shown);
}

void ContainerDetail::follow(const DockerContainer &container)
{
    if (_disposed) return;
    const bool f = follows(container);
    if (f == _follow) return;
    _follow = f;
    if (!f) _stats.reset();
    _live->restart();
    Q_EMIT changed();
}

void ContainerDetail::setError(const QString &text)
{
    // Masked before it is clipped, so that a clip cannot leave part of a value unmasked.
    _error = clipped(maskEnvironmentValues(text));
}

std::optional<uint64_t> ContainerDetail::start()
{
    if (_disposed || !_model || !_model->cli()) return std::nullopt;
    QString command;
    try {
        command = _model->cli()->detail(_id, _follow);
    } catch (const DockerArgumentError &error) {
        setError(QString::fromStdString(error.what()));
        Q_EMIT changed();
        return std::nullopt;
    }
    auto run = std::make_shared<Run>(_model->newRunId());
    ContainersModel::RunRequest request;
    request.command = command;
    request.stdinBytes = _model->input();
    request.runId = run->runId;
    request.timeout = ContainersModel::liveRunFor;
    QPointer<ContainerDetail> self(this);
    request.onOutput = [self, run](const QString &piece) {
        if (self) self->output(*run, piece);
    };
    [](QPointer<ContainerDetail> detail, std::shared_ptr<Run> run, QPointer<ContainersModel> model,
       ContainersModel::RunRequest request) -> QCoro::Task<void> {
        const app::ServerRun result = co_await model->run(std::move(request));
        if (detail) detail->ended(*run, result.output, result.error);
    }(self, run, _model, std::move(request));
    return run->runId;
}

void ContainerDetail::output(Run &run, const QString &piece)
{
    if (_disposed || run.overflowed) return;
    bool read = false;
    QStringList blocks;
    if (!run.inspected) {
        const QStringList first = run.stream.add(piece, true);
        if (!first.isEmpty()) {
            if (auto inspect = parseInspect(first.front())) _inspect = std::move(inspect);
            if (!_inspect) setError(first.front().trimmed());
            else _error.reset();
            run.inspected = true;
            read = true;
            blocks = run.stream.switchTo(kStatsEnd);
        }
    } else {
        blocks = run.stream.add(piece);
    }
    if (!blocks.isEmpty()) {
        if (auto stats = parseStats(blocks.back())) _stats = std::move(stats);
        read = true;
    }
    if (run.stream.heldLength() > ContainersModel::markerWaitCap) {
        run.overflowed = true;
        _error = QStringLiteral("too much output");
        if (_model) _model->cancelRun(run.runId);
        Q_EMIT changed();
        return;
    }
    if (read) Q_EMIT changed();
}

void ContainerDetail::ended(Run &run, const QString &whole, const std::optional<QString> &error)
{
    if (_disposed || !_live->ended(run.runId) || run.overflowed) return;
    if (!run.inspected && whole.contains(kInspectEnd)) {
        // A run port that hands all output over at the end.
        const qsizetype at = whole.indexOf(kInspectEnd);
        if (auto inspect = parseInspect(whole.left(at))) _inspect = std::move(inspect);
        if (auto stats = parseStats(whole.mid(at + kInspectEnd.size()))) _stats = std::move(stats);
        if (!_inspect) setError(whole.left(at).trimmed());
    } else if (!run.inspected && error && *error != QLatin1String("closed")) {
        setError(*error);
    }
    Q_EMIT changed();
}

void ContainerDetail::dispose()
{
    if (_disposed) return;
    _disposed = true;
    if (_model) disconnect(_model, nullptr, this, nullptr);
    if (_live) _live->dispose();
}

} // namespace containers
