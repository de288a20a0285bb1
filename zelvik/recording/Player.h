#pragma once

// Plays one recording part back into a terminal session of the app: the part's output is fed
// through our emulator at the pace it was recorded (times the speed), and the emulator's frames
// go to the session's stream like a live session's. Pauses longer than two seconds play as two
// seconds while pauses are skipped (the times shown stay the recording's). A seek starts from
// the nearest keyframe (a copy of the emulator kept every megabyte of output, ReplayScreen), back
// or forward. State, play, seek and speed answer at once from any thread; the playing runs on the
// player's own thread.

#include "zelvik/Implement.h"
#include "zelvik/recording/RecordingFile.h"
#include "zelvik/recording/ReplayScreen.h"

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/RecordingRecords.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zelvik::recording {

class Player final {
public:
    using Sink = TypedSink<wire::TerminalEvent>;
    static constexpr uint64_t kLongestPauseMs = 2000;
    // How often a frame held by a synchronized update is asked for again during a wait.
    static constexpr auto kHeldFrameLook = std::chrono::milliseconds(16);

    Player(std::vector<Block> blocks, uint64_t durationMs, uint16_t cols, uint16_t rows, Sink sink);
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    void play(bool on);
    void seek(uint64_t positionMs);
    void setSpeed(double speed);
    void setSkipPauses(bool skip);
    wire::PlayerView view();
    // Ends the playing and the stream.
    void close();

private:
    using Clock = std::chrono::steady_clock;
    void run();
    // Under the lock: the screen as it stands at `positionMs`.
    void moveTo(uint64_t positionMs);
    void sendFrame(bool full);
    uint64_t shownPosition(Clock::time_point now) const;

    const std::vector<Block> _blocks;
    const uint64_t _durationMs;
    Sink _sink;

    std::mutex _mutex;
    std::condition_variable _changed;
    ReplayScreen _screen;
    uint64_t _positionMs = 0;
    bool _playing = true;
    double _speed = 1.0;
    bool _skipPauses = true;
    bool _closed = false;
    bool _ended = false;
    std::optional<uint64_t> _seekTo;
    uint64_t _changes = 0;
    // The last frame asked for was held back by a synchronized update.
    bool _frameHeld = false;
    // The wait for the next block under way: when it began and how much recorded time it covers
    // in how much of the player's.
    std::optional<Clock::time_point> _waitBegan;
    uint64_t _waitRecordedMs = 0;
    double _waitRealMs = 0;
    std::thread _thread;
};

// The players of this run by the app's session id.
class Players final {
public:
    static Players &shared();
    void add(uint64_t sessionId, std::shared_ptr<Player> player);
    std::shared_ptr<Player> find(uint64_t sessionId) const;
    std::shared_ptr<Player> remove(uint64_t sessionId);

private:
    mutable std::mutex _mutex;
    std::map<uint64_t, std::shared_ptr<Player>> _players;
};

} // namespace zelvik::recording
