#include "zelvik/sftp/SideConnections.h"

#include "zelvik/WorkerPool.h"
#include "zelvik/transport/SessionListener.h"
#include "zelvik/transport/ssh/SshSession.h"

namespace zelvik::sftp {

class SideConnection final : public transport::SessionListener {
public:
    SideConnection(uint64_t id, ssh::SshOpenConfig config, TypedSink<wire::TerminalEvent> events)
        : _id(id), _events(std::move(events))
    {
        config.command = "exec cat >/dev/null";
        config.pseudoTerminal = false;
        _ssh = std::make_unique<ssh::SshSession>(std::move(config), *this);
        _session = _ssh.get();
    }
    // The session goes first: its thread may still be reporting to the members.
    ~SideConnection() override { _ssh.reset(); }

    void start() { _session->start(); }
    void close() { _session->close(); }
    bool runOnConnection(transport::ConnectionTask task) { return _session->runOnConnection(std::move(task)); }

    void onStage(const std::string &text) override { send(wire::TerminalEventStage{text}); }
    void onConnected() override { send(wire::TerminalEventConnected{}); }
    // The idle channel prints nothing of use.
    void onOutput(std::string_view) override { }
    void onBanner(const std::string &host, const std::string &text) override
    {
        send(wire::TerminalEventBanner{host, text});
    }
    bool onHostKeyRequest(const transport::HostKeyRequest &r) override
    {
        return send(
            wire::TerminalEventHostKeyRequest{r.requestId, r.host, r.port, r.algorithm, r.fingerprint, r.openssh});
    }
    bool onPromptRequest(const transport::PromptRequest &r) override
    {
        wire::TerminalEventPromptRequest event{r.requestId, r.origin, r.viaJump, r.name, r.instructions, {}};
        for (const auto &p : r.prompts) event.prompts.push_back({p.prompt, p.echo});
        return send(event);
    }
    bool onDeviceSignRequest(const transport::DeviceSignRequest &r) override
    {
        return send(wire::TerminalEventDeviceSignRequest{r.requestId, r.keyRef, r.publicKey, r.login,
                                                         std::vector<uint8_t>(r.data.begin(), r.data.end())});
    }

    void onClosed(const transport::SessionEnd &end) override
    {
        {
            std::lock_guard lock(_mutex);
            _events.send(wire::TerminalEvent{wire::TerminalEventClosed{end.error}});
            _events.close();
            _ended = true;
        }
        const uint64_t id = _id;
        // This is the session's own thread: another thread lets the connection go.
        WorkerPool::shared().post([id] { SideConnections::shared().forget(id); });
    }

private:
    template<class E> bool send(const E &event)
    {
        std::lock_guard lock(_mutex);
        if (_ended) return false;
        return _events.send(wire::TerminalEvent{event});
    }

    uint64_t _id;
    std::mutex _mutex;
    TypedSink<wire::TerminalEvent> _events;
    bool _ended = false;
    std::unique_ptr<ssh::SshSession> _ssh;
    ssh::SshSession *_session = nullptr;
};

SideConnections &SideConnections::shared()
{
    static auto *connections = new SideConnections();
    return *connections;
}

bool SideConnections::open(uint64_t id, ssh::SshOpenConfig config, TypedSink<wire::TerminalEvent> events)
{
    std::shared_ptr<SideConnection> connection;
    {
        std::lock_guard lock(_mutex);
        if (_open.count(id)) return false;
        connection = std::make_shared<SideConnection>(id, std::move(config), std::move(events));
        _open.emplace(id, connection);
    }
    connection->start();
    return true;
}

bool SideConnections::close(uint64_t id)
{
    std::shared_ptr<SideConnection> connection;
    {
        std::lock_guard lock(_mutex);
        auto it = _open.find(id);
        if (it == _open.end()) return false;
        connection = it->second;
    }
    connection->close();
    return true;
}

bool SideConnections::runOnConnection(uint64_t id, transport::ConnectionTask task)
{
    std::shared_ptr<SideConnection> connection;
    {
        std::lock_guard lock(_mutex);
        auto it = _open.find(id);
        if (it == _open.end()) return false;
        connection = it->second;
    }
    return connection->runOnConnection(std::move(task));
}

bool SideConnections::has(uint64_t id) const
{
    std::lock_guard lock(_mutex);
    return _open.count(id) != 0;
}

void SideConnections::forget(uint64_t id)
{
    std::shared_ptr<SideConnection> connection;
    {
        std::lock_guard lock(_mutex);
        auto it = _open.find(id);
        if (it == _open.end()) return;
        connection = std::move(it->second);
        _open.erase(it);
    }
    // Destroyed here, outside the lock: the session's thread is joined.
}

} // namespace zelvik::sftp
