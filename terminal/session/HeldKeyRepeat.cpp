#include "terminal/session/HeldKeyRepeat.h"

#include <utility>

namespace terminal {

HeldKeyRepeat::HeldKeyRepeat(std::shared_ptr<SessionCore> core, uint64_t id, QByteArray first, QByteArray rest,
                             Clock::time_point firstDue, Gap gap, std::function<void()> written)
    : _core(std::move(core)), _id(id), _firstDue(firstDue), _gap(std::move(gap)), _written(std::move(written)),
      _first(std::move(first)), _rest(std::move(rest)), _thread([this] { run(); })
{ }

HeldKeyRepeat::~HeldKeyRepeat() { stop(); }

void HeldKeyRepeat::setRest(QByteArray rest)
{
    std::lock_guard lock(_mutex);
    _rest = std::move(rest);
}

void HeldKeyRepeat::stop()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

std::vector<QByteArray> HeldKeyRepeat::take()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_untaken, {});
}

int HeldKeyRepeat::written() const
{
    std::lock_guard lock(_mutex);
    return _count;
}

void HeldKeyRepeat::run()
{
    using std::chrono::milliseconds;
    std::unique_lock lock(_mutex);
    Clock::time_point due = _firstDue;
    while (!_wake.wait_until(lock, due, [this] { return _stopping; })) {
        const QByteArray bytes = _count == 0 ? _first : _rest;
        lock.unlock();
        _core->write(_id, SessionCore::Bytes(bytes.begin(), bytes.end()));
        lock.lock();
        ++_count;
        _untaken.push_back(bytes);
        lock.unlock();
        if (_written) _written();
        lock.lock();
        const int gap = _gap(std::chrono::duration_cast<milliseconds>(due - _firstDue).count());
        due += milliseconds(gap);
        const Clock::time_point now = Clock::now();
        if (due < now - 3 * milliseconds(gap)) due = now;
    }
}

} // namespace terminal
