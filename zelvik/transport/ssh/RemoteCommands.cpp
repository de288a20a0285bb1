#include "zelvik/transport/ssh/RemoteCommands.h"

#include "zelvik/transport/SessionInbox.h"

#include <algorithm>

namespace zelvik::ssh {

using transport::RemoteCommandResult;
using transport::SessionInbox;

RemoteCommands::RemoteCommands(ssh_session session, SessionInbox &inbox) : _session(session), _inbox(inbox)
{
    _scope.session = session;
    // The counters tell whether a libssh call read from the connection.
    ssh_set_counters(_session, &_socketBytes, &_packets);
    _inbox.openCommands();
}

RemoteCommands::~RemoteCommands()
{
    for (auto &pending : _inbox.closeCommands()) {
        RemoteCommandResult result;
        result.error = "the session ended";
        result.sessionEnded = true;
        pending.done(std::move(result));
    }
    const int wasBlocking = ssh_is_blocking(_session);
    ssh_set_blocking(_session, 0);
    for (auto &exec : _running) exec->endWithSession();
    _running.clear();
    for (auto &task : _inbox.takeTasks()) task(nullptr);
    _scope.services.clear();
    _scope.attachment.reset();
    ssh_set_blocking(_session, wasBlocking);
    ssh_set_counters(_session, nullptr, nullptr);
}

bool RemoteCommands::step()
{
    bool changed = false;
    if (auto tasks = _inbox.takeTasks(); !tasks.empty()) {
        // A task waits for the server in blocking calls; closing the session shuts the socket,
        // which ends such a wait at once.
        const int fd = ssh_get_fd(_session);
        _inbox.watch(fd);
        for (auto &task : tasks) task(&_scope);
        _inbox.unwatch(fd);
        changed = true;
    }
    for (auto &pending : _inbox.takeCommands()) {
        _running.push_back(
            std::make_unique<ExecChannel>(_session, std::move(pending.command), std::move(pending.done)));
    }
    if (_running.empty() && _scope.services.empty()) return changed;
    const uint64_t bytesBefore = _socketBytes.in_bytes;
    const uint64_t packetsBefore = _packets.in_packets;
    // Non-blocking for the steps, so that a slow server never holds the terminal up.
    ssh_set_blocking(_session, 0);
    for (auto &exec : _running) changed |= exec->step();
    for (auto &service : _scope.services) changed |= service->step(_session);
    ssh_set_blocking(_session, 1);
    std::erase_if(_running, [](const auto &exec) { return exec->finished(); });
    std::erase_if(_scope.services, [](const auto &service) { return service->finished(); });
    return changed || _socketBytes.in_bytes != bytesBefore || _packets.in_packets != packetsBefore;
}

void RemoteCommands::watch(std::vector<pollfd> &fds) const
{
    for (const auto &service : _scope.services) service->watch(fds);
}

std::optional<RemoteCommands::Clock::time_point> RemoteCommands::nextDeadline() const
{
    std::optional<Clock::time_point> next;
    for (const auto &exec : _running) {
        if (!next || exec->deadline() < *next) next = exec->deadline();
    }
    return next;
}

} // namespace zelvik::ssh
