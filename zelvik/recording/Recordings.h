#pragma once

// The recordings of this run: the store the app opened and the recorder of each session being
// recorded, by session id. A recorder that ended by itself (full, failed, its session closed)
// stays until the app stops it, so that its state can be asked.

#include "zelvik/recording/RecordingStore.h"
#include "zelvik/recording/SessionRecorder.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::recording {

class Recordings final {
public:
    static Recordings &shared();

    void open(const std::string &folder, const std::vector<uint8_t> &localKeyRef);
    std::shared_ptr<RecordingStore> store() const;

    // Starts recording the session; the id of the recording's first part. `shown` is output
    // that the recording begins with: what the session's screen shows at the start.
    std::string start(uint64_t sessionId, wire::RecordingStart options, std::string_view shown = {});
    void stop(uint64_t sessionId);
    wire::RecordingState state(uint64_t sessionId) const;

private:
    mutable std::mutex _mutex;
    std::shared_ptr<RecordingStore> _store;
    std::map<uint64_t, std::shared_ptr<SessionRecorder>> _recorders;
};

} // namespace zelvik::recording
