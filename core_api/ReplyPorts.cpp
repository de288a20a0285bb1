#include "core_api/ReplyPorts.h"

#include "core_api/wire/Reply.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstring>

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
    _ports.emplace(port, Entry{use, std::make_shared<const Handler>(std::move(handler)), {}});
    return port;
}

int64_t ReplyPorts::openReading(Reader read, std::function<void()> then)
{
    Handler handler = [then = std::move(then)](const QByteArray &) { then(); };
    std::lock_guard lock(_mutex);
    const int64_t port = _next++;
    _ports.emplace(port, Entry{Use::Single, std::make_shared<const Handler>(std::move(handler)), std::move(read)});
    return port;
}

void ReplyPorts::close(int64_t port)
{
    std::lock_guard lock(_mutex);
    _ports.erase(port);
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

bool ReplyPorts::post(int64_t port, const uint8_t *data, int32_t length)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || length < 0 || (length > 0 && !data)) return false;
    ReplyPorts &self = instance();
    std::shared_ptr<const Handler> handler;
    Reader read;
    {
        std::lock_guard lock(self._mutex);
        auto it = self._ports.find(port);
        if (it == self._ports.end()) return false;
        const bool endsStream = length == 0 || data[0] != uint8_t(wire::ReplyAction::Success);
        if (it->second.use == Use::Single || endsStream) {
            handler = std::move(it->second.handler);
            read = std::move(it->second.read);
            self._ports.erase(it);
        } else {
            handler = it->second.handler;
        }
    }
    if (read) {
        read({data, size_t(length)});
        QMetaObject::invokeMethod(
            app, [handler = std::move(handler)] { (*handler)(QByteArray()); }, Qt::QueuedConnection);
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
