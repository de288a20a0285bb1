#include "zelvik/transport/ssh/ForwardedAgent.h"

#include "zelvik/transport/WakePipe.h"
#include "zelvik/transport/ssh/AgentGate.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <atomic>
#include <cstddef>
#include <map>

namespace zelvik::ssh {

using namespace agent_msg;

namespace {

std::atomic<uint64_t> g_nextSource{1};

} // namespace

// One channel the server opened for a program that wants the agent.
struct ForwardedAgent::Channel {
    ssh_channel channel = nullptr;
    uint64_t number = 0;
    std::string in;  // bytes of requests not yet handled
    std::string out; // bytes of answers not yet sent
    // A signature that waits for the user; later requests wait behind it.
    bool waiting = false;
    const Key *waitingKey = nullptr;
    std::string waitingData;
    uint32_t waitingFlags = 0;
};

// Answers that arrive from the user, from any thread, for the session's thread to send.
struct ForwardedAgent::Answers {
    std::mutex mutex;
    std::map<uint64_t, bool> ready;       // the user's answers, by channel number
    transport::WakePipe *waker = nullptr; // cleared when the agent goes
};

ForwardedAgent::ForwardedAgent(AgentForwardConfig &config, ssh_session session, transport::WakePipe &waker)
    : _session(session), _waker(waker), _confirm(config.confirm), _title(config.title),
      _sourceId(g_nextSource.fetch_add(1)), _answers(std::make_shared<Answers>()),
      _callbacks(std::make_unique<ssh_callbacks_struct>())
{
    for (ForwardedAgentKey &item : config.keys) {
        // A security key signs only through the app's own agent, which asks for its touch and PIN.
        if (auto key = readAgentKey(item.label, item.privateKey, item.passphrase); key && !key->securityKey)
            _keys.push_back(std::move(*key));
        item.privateKey.wipe();
        if (item.passphrase) item.passphrase->wipe();
    }
    _answers->waker = &_waker;
    *_callbacks = {};
    ssh_callbacks_init(_callbacks.get());
    _callbacks->userdata = this;
    _callbacks->channel_open_request_auth_agent_function = &ForwardedAgent::onChannelOpen;
    ssh_set_callbacks(_session, _callbacks.get());
}

ForwardedAgent::~ForwardedAgent()
{
    {
        std::lock_guard lock(_answers->mutex);
        _answers->waker = nullptr;
    }
    // libssh keeps the pointer it is given, so the empty set outlives every session.
    static ssh_callbacks_struct none = [] {
        ssh_callbacks_struct empty{};
        ssh_callbacks_init(&empty);
        return empty;
    }();
    ssh_set_callbacks(_session, &none);
    for (auto &channel : _channels) {
        if (ssh_is_connected(_session) && !ssh_channel_is_closed(channel->channel)) ssh_channel_close(channel->channel);
        ssh_channel_free(channel->channel);
    }
}

ssh_channel ForwardedAgent::onChannelOpen(ssh_session session, void *self)
{
    auto *agent = static_cast<ForwardedAgent *>(self);
    ssh_channel channel = ssh_channel_new(session);
    if (channel == nullptr) return nullptr;
    auto entry = std::make_unique<Channel>();
    entry->channel = channel;
    static std::atomic<uint64_t> numbers{1};
    entry->number = numbers.fetch_add(1);
    agent->_channels.push_back(std::move(entry));
    return channel;
}

bool ForwardedAgent::step()
{
    bool worked = false;
    std::map<uint64_t, bool> ready;
    {
        std::lock_guard lock(_answers->mutex);
        ready.swap(_answers->ready);
    }
    char buffer[16 * 1024];
    // By index: libssh reads the session's packets inside the calls below, and a channel the
    // server opens meanwhile is added to `_channels` (onChannelOpen), which may move its entries.
    for (size_t i = 0; i < _channels.size();) {
        Channel &c = *_channels[i];
        if (auto answer = ready.find(c.number); answer != ready.end() && c.waiting) {
            // Locked meanwhile: refused all the same.
            const AgentGate *gate = AgentGate::installed();
            const bool allow = answer->second && gate && !gate->locked();
            putAgentString(c.out,
                           allow ? agentSignature(*c.waitingKey, c.waitingData, c.waitingFlags)
                                 : std::string(1, char(kFailure)));
            crypto::wipe(c.waitingData);
            c.waiting = false;
            c.waitingKey = nullptr;
            worked = true;
        }
        while (true) {
            const int n = ssh_channel_read_nonblocking(c.channel, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            c.in.append(buffer, static_cast<size_t>(n));
            worked = true;
        }
        // Requests are answered in order, one at a time (draft-miller-ssh-agent section 3).
        while (!c.waiting && c.in.size() >= 4) {
            const uint32_t length = getU32(c.in, 0);
            if (length == 0 || length > kMaxMessage) {
                c.in.clear();
                ssh_channel_close(c.channel);
                break;
            }
            if (c.in.size() < 4 + size_t(length)) break;
            const std::string request = c.in.substr(4, length);
            c.in.erase(0, 4 + size_t(length));
            bool pending = false;
            const std::string reply = handle(c, request, pending);
            if (pending) c.waiting = true;
            else putAgentString(c.out, reply);
            worked = true;
        }
        if (!c.out.empty()) {
            const uint32_t room = ssh_channel_window_size(c.channel);
            const size_t size = std::min<size_t>(room, c.out.size());
            if (size > 0) {
                ssh_set_blocking(_session, 0);
                const int n = ssh_channel_write(c.channel, c.out.data(), static_cast<uint32_t>(size));
                ssh_set_blocking(_session, 1);
                if (n > 0) {
                    c.out.erase(0, static_cast<size_t>(n));
                    worked = true;
                }
            }
        }
        if (ssh_channel_is_eof(c.channel) || ssh_channel_is_closed(c.channel)) {
            if (!ssh_channel_is_closed(c.channel)) ssh_channel_close(c.channel);
            ssh_channel_free(c.channel);
            _channels.erase(_channels.begin() + std::ptrdiff_t(i));
            worked = true;
            continue;
        }
        ++i;
    }
    return worked;
}

std::string ForwardedAgent::handle(Channel &channel, const std::string &request, bool &pending)
{
    const std::string failure(1, char(kFailure));
    AgentGate *gate = AgentGate::installed();
    if (gate == nullptr || gate->locked()) return failure;
    const auto type = uint8_t(request[0]);
    if (type == kRequestIdentities) {
        std::string reply(1, char(kIdentitiesAnswer));
        putAgentU32(reply, static_cast<uint32_t>(_keys.size()));
        for (const Key &key : _keys) {
            putAgentString(reply, key.blob);
            putAgentString(reply, key.label);
        }
        return reply;
    }
    if (type != kSignRequest) return failure; // this agent is read-only for the server
    size_t at = 1;
    std::string_view blob, data;
    if (!getString(request, at, blob) || !getString(request, at, data)) return failure;
    const uint32_t flags = at + 4 <= request.size() ? getU32(request, at) : 0;
    const Key *key = nullptr;
    for (const Key &candidate : _keys) {
        if (candidate.blob == blob) key = &candidate;
    }
    if (key == nullptr) return failure;
    const AgentUse use{_sourceId, _title, key->label, describeSignedData(data)};
    if (!_confirm) {
        gate->report(use);
        return agentSignature(*key, data, flags);
    }
    // Signed on this thread once the user allows it (step() picks the answer up).
    pending = true;
    channel.waitingKey = key;
    channel.waitingData = std::string(data);
    channel.waitingFlags = flags;
    gate->ask(use, [answers = _answers, number = channel.number](bool allow) {
        std::lock_guard lock(answers->mutex);
        if (answers->waker == nullptr) return;
        answers->ready[number] = allow;
        answers->waker->signal();
    });
    return {};
}

} // namespace zelvik::ssh
