#include "app/containers/model/ContainerLog.h"

#include "app/containers/model/ContainersModel.h"

#include <algorithm>

namespace containers {

ContainerLog::ContainerLog(ContainersModel &model, QString title, Command command, QObject *parent)
    : QObject(parent), _model(&model), _title(std::move(title)), _command(std::move(command))
{ }

ContainerLog::~ContainerLog() { dispose(); }

void ContainerLog::start()
{
    if (_running || _ended || _stopped) return;
    if (!_model || !_model->cli()) {
        _ended = true;
        Q_EMIT changed();
        return;
    }
    QString command;
    try {
        command = _command(*_model->cli());
    } catch (const DockerArgumentError &error) {
        _ended = true;
        _error = QString::fromStdString(error.what());
        Q_EMIT changed();
        return;
    }
    _running = true;
    _runId = _model->newRunId();
    ContainersModel::RunRequest request;
    request.command = command;
    request.stdinBytes = _model->input();
    request.runId = *_runId;
    request.timeout = ContainersModel::liveRunFor;
    QPointer<ContainerLog> self(this);
    request.onOutput = [self](const QString &piece) {
        if (self) self->add(piece);
    };
    [](QPointer<ContainerLog> log, QPointer<ContainersModel> model,
       ContainersModel::RunRequest request) -> QCoro::Task<void> {
        const app::ServerRun result = co_await model->run(std::move(request));
        if (!log || log->_stopped) co_return;
        log->settle();
        if (!log->_partial.isEmpty()) log->push(std::exchange(log->_partial, QString()));
        log->trim();
        log->_running = false;
        log->_ended = true;
        if (result.error && *result.error != QLatin1String("closed")) log->_error = result.error;
        Q_EMIT log->changed();
    }(self, _model, std::move(request));
}

void ContainerLog::stop()
{
    if (_stopped) return;
    _stopped = true;
    _running = false;
    if (_runId && _model) _model->cancelRun(*_runId);
}

void ContainerLog::dispose()
{
    if (_disposed) return;
    stop();
    _disposed = true;
}

QString ContainerLog::text() const
{
    settle();
    QStringList all(_lines.begin(), _lines.end());
    if (!_partial.isEmpty()) all << _partial;
    return all.join(QLatin1Char('\n'));
}

void ContainerLog::push(QString line) const
{
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    _held += line.size();
    _lines.push_back(std::move(line));
}

void ContainerLog::add(const QString &piece)
{
    if (_stopped) return;
    _waiting << piece;
    _waitingCharacters += piece.size();
    _waitingLines += piece.count(QLatin1Char('\n'));
    if (_waitingCharacters >= mostCharacters) settle();
    Q_EMIT changed();
}

void ContainerLog::settle() const
{
    if (_waiting.isEmpty()) return;
    // Lines before the last mostLines completed ones would all leave the window again: they
    // are stepped over, with the lines held and the unfinished one they end.
    qsizetype skip = _waitingLines - mostLines;
    if (skip > 0) {
        _lines.clear();
        _held = 0;
        _partial.clear();
    }
    for (const QString &piece : std::as_const(_waiting)) {
        qsizetype from = 0;
        while (skip > 0) {
            const qsizetype end = piece.indexOf(QLatin1Char('\n'), from);
            if (end < 0) break;
            from = end + 1;
            --skip;
        }
        if (skip > 0) continue;
        splitLines(piece, from);
    }
    _waiting.clear();
    _waitingCharacters = 0;
    _waitingLines = 0;
    trim();
}

void ContainerLog::splitLines(const QString &piece, qsizetype from) const
{
    // Line by line without splitting the piece first: a chatty log brings a million lines a second.
    while (true) {
        const qsizetype end = piece.indexOf(QLatin1Char('\n'), from);
        const qsizetype length = (end < 0 ? piece.size() : end) - from;
        // The rest of an over-long line is dropped.
        if (_partial.size() < longestLine && length > 0) {
            const qsizetype take = std::min(length, longestLine - _partial.size());
            if (_partial.isEmpty() && end >= 0) {
                // A whole line of this piece: one string, no detour through the partial one.
                push(piece.mid(from, take));
                from = end + 1;
                continue;
            }
            _partial.append(QStringView(piece).mid(from, take));
        }
        if (end < 0) break;
        push(std::exchange(_partial, QString()));
        from = end + 1;
    }
}

void ContainerLog::trim() const
{
    while (qsizetype(_lines.size()) > mostLines || (_held > mostCharacters && !_lines.empty())) {
        _held -= _lines.front().size();
        _lines.pop_front();
    }
}

} // namespace containers
