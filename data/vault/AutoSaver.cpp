#include "data/vault/AutoSaver.h"

#include <QPointer>
#include <QTimer>

namespace vault {

AutoSaver::AutoSaver(Capture capture, Snapshot snapshot, Restore restore, Save save, Focus focus, QObject *parent)
    : QObject(parent), _capture(std::move(capture)), _snapshot(std::move(snapshot)), _restore(std::move(restore)),
      _save(std::move(save)), _focus(std::move(focus))
{
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, [this] { fire(); });
}

AutoSaver::~AutoSaver() = default;

void AutoSaver::start()
{
    if (_started) return;
    _started = true;
    _seen = _saved = _snapshot();
    _last = _capture();
    remember(_focus ? _focus() : std::nullopt);
}

void AutoSaver::remember(const std::optional<FocusedField> &field)
{
    _rememberedController = field ? field->controller : nullptr;
    _rememberedText = field ? std::optional<QString>(field->text) : std::nullopt;
}

void AutoSaver::rememberAfterFrame()
{
    QTimer::singleShot(0, this, [this] {
        if (!_disposed) remember(_focus ? _focus() : std::nullopt);
    });
}

void AutoSaver::check()
{
    if (!_started || _disposed) return;
    const QString current = _snapshot();
    if (current == _seen) return;
    _seen = current;
    const auto field = _focus ? _focus() : std::nullopt;
    const bool typing = field && field->controller && field->controller == _rememberedController &&
        std::optional<QString>(field->text) != _rememberedText;
    remember(field);
    _timer->stop();
    if (typing && field->secret) {
        _waitingForFocusLoss = true;
        _awaitedFocus = field->focusNode;
        setState(AutoSaveState::waiting);
    } else if (!typing) {
        fire();
    } else {
        _timer->start(_delay);
        setState(AutoSaveState::waiting);
    }
}

void AutoSaver::focusMoved()
{
    if (_disposed) return;
    const auto field = _focus ? _focus() : std::nullopt;
    if (_waitingForFocusLoss && (!field || field->focusNode != _awaitedFocus)) {
        _waitingForFocusLoss = false;
        fire();
    }
    remember(field);
}

bool AutoSaver::write(bool force)
{
    if (!_started || _disposed || (_waitingForFocusLoss && !force)) return true;
    _timer->stop();
    _waitingForFocusLoss = false;
    const QString current = _snapshot();
    _seen = current;
    if (current == _saved) {
        setState(_saveCount > 0 ? AutoSaveState::saved : AutoSaveState::idle);
        return true;
    }
    std::any before = _last;
    if (!_save()) {
        setState(AutoSaveState::idle);
        return false;
    }
    _seen = _saved = _snapshot();
    _last = _capture();
    _history.push_back(std::move(before));
    while (int(_history.size()) > kHistoryLimit) _history.pop_front();
    ++_saveCount;
    _state = AutoSaveState::saved;
    notify();
    return true;
}

bool AutoSaver::undo()
{
    if (!_started || _disposed) return false;
    _timer->stop();
    _waitingForFocusLoss = false;
    if (_snapshot() != _saved) {
        _restore(_last);
        rememberAfterFrame();
        _seen = _snapshot();
        setState(_saveCount > 0 ? AutoSaveState::saved : AutoSaveState::idle);
        return true;
    }
    if (_history.empty()) return false;
    std::any previous = std::move(_history.back());
    _history.pop_back();
    _restore(previous);
    rememberAfterFrame();
    if (_save()) {
        _seen = _saved = _snapshot();
        _last = _capture();
        ++_saveCount;
        _state = AutoSaveState::saved;
    } else {
        _seen = _snapshot();
    }
    notify();
    return true;
}

bool AutoSaver::pending() const { return _started && _snapshot() != _saved; }

void AutoSaver::dispose()
{
    _disposed = true;
    _timer->stop();
    disconnect(this, &AutoSaver::changed, nullptr, nullptr);
}

void AutoSaver::setState(AutoSaveState state)
{
    if (state == _state || _disposed) return;
    _state = state;
    Q_EMIT changed();
}

void AutoSaver::notify()
{
    if (!_disposed) Q_EMIT changed();
}

} // namespace vault
