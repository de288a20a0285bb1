#include "zelvik/transport/SessionInbox.h"

#include "zelvik/crypto/SecureBytes.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>

namespace zelvik::transport {

Written SessionInbox::pushWrite(std::string_view bytes)
{
    if (bytes.empty()) return Written::Taken;
    {
        std::lock_guard lock(_mutex);
        const size_t waiting = _writes.size() - _writesTaken;
        const size_t limit = kWaitingLimit + (bytes.size() <= kShortWrite ? kTypingReserve : 0);
        if (bytes.size() > limit) return Written::TooLarge;
        if (waiting + bytes.size() > limit) return Written::Full;
        if (_writesTaken > 0 && _writes.size() + bytes.size() > _writes.capacity()) {
            // Moving the waiting bytes to the front may spare a larger block.
            crypto::eraseFrontWiping(_writes, _writesTaken);
            _writesTaken = 0;
        }
        crypto::appendWiping(_writes, bytes);
    }
    _waker.signal();
    return Written::Taken;
}

void SessionInbox::setSize(uint16_t cols, uint16_t rows)
{
    {
        std::lock_guard lock(_mutex);
        _size = WindowSize{cols, rows};
    }
    _waker.signal();
}

void SessionInbox::requestClose()
{
    {
        std::lock_guard lock(_mutex);
        _closing.store(true);
        for (const Watched &socket : _watched) shutdownIfSame(socket);
    }
    _waker.signal();
}

void SessionInbox::requestProbe(uint64_t limitMs)
{
    {
        std::lock_guard lock(_mutex);
        _probeLimitMs = _probeLimitMs ? std::min(*_probeLimitMs, limitMs) : limitMs;
    }
    _waker.signal();
}

std::optional<uint64_t> SessionInbox::takeProbe()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_probeLimitMs, std::nullopt);
}

bool SessionInbox::pushCommand(RemoteCommand command, RemoteCommandDone done)
{
    {
        std::lock_guard lock(_mutex);
        if (!_commandsOpen || _closing.load()) return false;
        _commands.push_back({std::move(command), std::move(done)});
    }
    _waker.signal();
    return true;
}

std::vector<SessionInbox::PendingCommand> SessionInbox::takeCommands()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_commands, {});
}

bool SessionInbox::pushTask(ConnectionTask task)
{
    {
        std::lock_guard lock(_mutex);
        if (!_commandsOpen || _closing.load()) return false;
        _tasks.push_back(std::move(task));
    }
    _waker.signal();
    return true;
}

std::vector<ConnectionTask> SessionInbox::takeTasks()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_tasks, {});
}

void SessionInbox::openCommands()
{
    std::lock_guard lock(_mutex);
    _commandsOpen = true;
}

std::vector<SessionInbox::PendingCommand> SessionInbox::closeCommands()
{
    std::lock_guard lock(_mutex);
    _commandsOpen = false;
    return std::exchange(_commands, {});
}

void SessionInbox::shutdownIfSame(const Watched &socket)
{
    struct stat st { };
    if (::fstat(socket.fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == socket.device && st.st_ino == socket.inode)
        ::shutdown(socket.fd, SHUT_RDWR);
}

void SessionInbox::watch(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return; // nothing a shutdown could stop
    const Watched socket{fd, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    std::lock_guard lock(_mutex);
    _watched.push_back(socket);
    if (_closing.load()) shutdownIfSame(socket);
}

void SessionInbox::unwatch(int fd)
{
    std::lock_guard lock(_mutex);
    std::erase_if(_watched, [fd](const Watched &socket) { return socket.fd == fd; });
}

bool SessionInbox::writesWaiting() const
{
    std::lock_guard lock(_mutex);
    return _writes.size() > _writesTaken;
}

std::string SessionInbox::takeWrites(size_t most)
{
    std::lock_guard lock(_mutex);
    const size_t n = std::min(most, _writes.size() - _writesTaken);
    std::string taken(std::string_view(_writes).substr(_writesTaken, n));
    _writesTaken += n;
    if (_writesTaken == _writes.size()) {
        crypto::wipe(_writes);
        _writes.shrink_to_fit();
        _writesTaken = 0;
    }
    return taken;
}

std::optional<SessionInbox::WindowSize> SessionInbox::takeSize()
{
    std::lock_guard lock(_mutex);
    return std::exchange(_size, std::nullopt);
}

} // namespace zelvik::transport
