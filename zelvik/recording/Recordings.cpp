#include "zelvik/recording/Recordings.h"

#include "zelvik/secretuse/SecretArgs.h"
#include "zelvik/session/SessionTaps.h"
#include "zelvik/vault/LocalKeyStore.h"

#include <stdexcept>

namespace zelvik::recording {

Recordings &Recordings::shared()
{
    // Never destroyed: writer threads may still use the store while the process exits.
    static auto *recordings = new Recordings();
    return *recordings;
}

void Recordings::open(const std::string &folder, const std::vector<uint8_t> &localKeyRef)
{
    const crypto::SecureBytes key = vault::LocalKeyStore::shared().resolve(localKeyRef);
    auto store = std::make_shared<RecordingStore>(folder, key);
    std::lock_guard lock(_mutex);
    // Recordings running into the store opened before keep writing to it until they stop.
    _store = std::move(store);
}

std::shared_ptr<RecordingStore> Recordings::store() const
{
    std::lock_guard lock(_mutex);
    if (!_store) throw std::runtime_error("the recordings store is not open");
    return _store;
}

std::string Recordings::start(uint64_t sessionId, wire::RecordingStart options, std::string_view shown)
{
    auto store = this->store();
    std::vector<Redactor::Secret> secrets;
    for (auto &secret : options.secrets) {
        transport::SecretText value = secretuse::takeSecret(secret.value);
        if (!value.empty()) secrets.push_back({crypto::SecureBytes::fromText(value.view()), secret.label});
    }
    options.secrets.clear();
    {
        std::lock_guard lock(_mutex);
        const auto it = _recorders.find(sessionId);
        if (it != _recorders.end() && it->second->state() == wire::RecordingState::On)
            throw std::runtime_error("the session is already being recorded");
    }
    auto recorder = std::make_shared<SessionRecorder>(store, options, std::move(secrets));
    // Before the tap: output from here on is recorded once, as it arrives.
    if (!shown.empty()) recorder->output(shown);
    std::shared_ptr<SessionRecorder> previous;
    {
        std::lock_guard lock(_mutex);
        auto &slot = _recorders[sessionId];
        previous = std::move(slot);
        slot = recorder;
    }
    session::SessionTaps::shared().attach(sessionId, recorder);
    if (previous) previous->stop();
    return recorder->currentId();
}

void Recordings::stop(uint64_t sessionId)
{
    session::SessionTaps::shared().detach(sessionId);
    std::shared_ptr<SessionRecorder> recorder;
    {
        std::lock_guard lock(_mutex);
        const auto it = _recorders.find(sessionId);
        if (it == _recorders.end()) return;
        recorder = std::move(it->second);
        _recorders.erase(it);
    }
    recorder->stop();
}

wire::RecordingState Recordings::state(uint64_t sessionId) const
{
    std::lock_guard lock(_mutex);
    const auto it = _recorders.find(sessionId);
    return it == _recorders.end() ? wire::RecordingState::Off : it->second->state();
}

} // namespace zelvik::recording
