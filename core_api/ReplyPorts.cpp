#include "core_api/ReplyPorts.h"

#include "core_api/CoreErrors.h"
#include "core_api/wire/Reply.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <cstring>
#include <vector>

namespace core {

ReplyPorts &ReplyPorts::instance()
{
    static ReplyPorts ports;
    return ports;
}

int64_t ReplyPorts::open(Use use, Handler handler)
{
    std::lock_guard lock(_mutex);
    const int64_t port = _next++;
    _ports.emplace(port, Entry{use, std::make_shared<const Handler>(std::move(handler)), {}, {}});
    return port;
}

int64_t ReplyPorts::openReading(Reader read, Then then)
{
    std::lock_guard lock(_mutex);
    const int64_t port = _next++;
    _ports.emplace(port, Entry{Use::Single, nullptr, std::move(read), std::move(then)});
    ++_awaited;
    return port;
}

void ReplyPorts::close(int64_t port)
{
    std::lock_guard lock(_mutex);
    auto it = _ports.find(port);
    if (it == _ports.end()) return;
    if (it->second.then) --_awaited;
    _ports.erase(it);
}

bool ReplyPorts::isOpen(int64_t port) const
{
    std::lock_guard lock(_mutex);
    return _ports.count(port) != 0;
}

size_t ReplyPorts::openCount() const
{
    std::lock_guard lock(_mutex);
    return _ports.size();
}

size_t ReplyPorts::awaitedCount() const
{
    std::lock_guard lock(_mutex);
    return _awaited;
}

void ReplyPorts::settle(const Then &then, std::exception_ptr ended)
{
    // The count goes down even when `then` throws, or finishCalls would wait for it.
    struct Handled {
        ReplyPorts &ports;
        ~Handled()
        {
            bool none;
            {
                std::lock_guard lock(ports._mutex);
                none = --ports._awaited == 0;
            }
            if (none && ports._allAnswered) ports._allAnswered();
        }
    } handled{*this};
    then(std::move(ended));
}

void ReplyPorts::waitForAnswers(std::chrono::milliseconds wait)
{
    if (awaitedCount() == 0) return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(wait);
    _allAnswered = [&loop] { loop.quit(); };
    if (awaitedCount() > 0) loop.exec();
    _allAnswered = nullptr;
}

void ReplyPorts::finishCalls(std::chrono::milliseconds wait)
{
    if (!QCoreApplication::instance()) return;
    waitForAnswers(wait);
    const auto ended = std::make_exception_ptr(
        CallEnded("the app ended before the core library answered; the core still does the work"));
    // A handler may start another call; that one is ended in the next round.
    for (;;) {
        std::vector<Then> unanswered;
        {
            std::lock_guard lock(_mutex);
            for (auto it = _ports.begin(); it != _ports.end();) {
                if (it->second.then) {
                    unanswered.push_back(std::move(it->second.then));
                    it = _ports.erase(it);
                } else {
                    ++it;
                }
            }
        }
        if (unanswered.empty()) break;
        for (const Then &then : unanswered) settle(then, ended);
    }
    // What is left was posted before the ports closed and waits in the event queue.
    waitForAnswers(wait);
}

bool ReplyPorts::post(int64_t port, const uint8_t *data, int32_t length)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || length < 0 || (length > 0 && !data)) return false;
    ReplyPorts &self = instance();
    std::shared_ptr<const Handler> handler;
    Reader read;
    Then then;
    {
        std::lock_guard lock(self._mutex);
        auto it = self._ports.find(port);
        if (it == self._ports.end()) return false;
        const bool endsStream = length == 0 || data[0] != uint8_t(wire::ReplyAction::Success);
        if (it->second.use == Use::Single || endsStream) {
            handler = std::move(it->second.handler);
            read = std::move(it->second.read);
            then = std::move(it->second.then);
            self._ports.erase(it);
        } else {
            handler = it->second.handler;
        }
    }
    if (then) {
        read({data, size_t(length)});
        QMetaObject::invokeMethod(
            app, [then = std::move(then)] { instance().settle(then, nullptr); }, Qt::QueuedConnection);
        return true;
    }
    // Events may carry secrets in the clear: the copy is wiped once it has been handled (a handler
    // that kept the array detaches from it first).
    QByteArray message(reinterpret_cast<const char *>(data), length);
    QMetaObject::invokeMethod(
        app,
        [handler = std::move(handler), message = std::move(message)]() mutable {
            (*handler)(message);
            if (!message.isEmpty()) explicit_bzero(message.data(), size_t(message.size()));
        },
        Qt::QueuedConnection);
    return true;
}

} // namespace core
