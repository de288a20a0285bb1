#include "terminal/view/PointerThrottle.h"

namespace terminal {

PointerThrottle::PointerThrottle(Callback callback, QObject *parent) : QObject(parent), _callback(std::move(callback))
{
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &PointerThrottle::fire);
}

void PointerThrottle::call(std::optional<int> row, std::optional<int> col)
{
    const qint64 wait = _lastCall.isValid() ? intervalMs - _lastCall.elapsed() : 0;
    if (wait > 0 || _timer.isActive()) {
        _pending = std::make_pair(row, col);
        if (!_timer.isActive()) _timer.start(int(std::max<qint64>(wait, 0)));
        return;
    }
    _lastCall.start();
    if (_callback) _callback(row, col);
}

void PointerThrottle::fire()
{
    if (!_pending) return;
    const auto cell = *_pending;
    _pending.reset();
    _lastCall.start();
    if (_callback) _callback(cell.first, cell.second);
}

} // namespace terminal
