#include "zelvik/recording/Player.h"

#include "zelvik/terminal/Emulator.h"

#include <algorithm>

namespace zelvik::recording {

Player::Player(std::vector<Block> blocks, uint64_t durationMs, uint16_t cols, uint16_t rows, Sink sink)
    : _blocks(std::move(blocks)), _durationMs(durationMs), _sink(std::move(sink)), _screen(_blocks, cols, rows)
{
    _sink.send(wire::TerminalEventConnected{});
    sendFrame(true);
    _thread = std::thread([this] { run(); });
}

Player::~Player()
{
    close();
    if (_thread.joinable()) _thread.join();
}

void Player::close()
{
    {
        std::lock_guard lock(_mutex);
        if (_closed) return;
        _closed = true;
    }
    _changed.notify_all();
}

void Player::play(bool on)
{
    {
        std::lock_guard lock(_mutex);
        if (on && _ended) {
            // Played again from its end: from the start.
            _seekTo = 0;
            _ended = false;
        }
        if (_playing && !on) {
            _positionMs = shownPosition(Clock::now());
            _waitBegan.reset();
        }
        _playing = on;
        ++_changes;
    }
    _changed.notify_all();
}

void Player::seek(uint64_t positionMs)
{
    {
        std::lock_guard lock(_mutex);
        _seekTo = std::min(positionMs, _durationMs);
        _ended = false;
        ++_changes;
    }
    _changed.notify_all();
}

void Player::setSpeed(double speed)
{
    {
        std::lock_guard lock(_mutex);
        if (!(speed > 0.01 && speed < 1000)) return;
        if (_playing) _positionMs = shownPosition(Clock::now());
        _waitBegan.reset();
        _speed = speed;
        ++_changes;
    }
    _changed.notify_all();
}

void Player::setSkipPauses(bool skip)
{
    {
        std::lock_guard lock(_mutex);
        if (_playing) _positionMs = shownPosition(Clock::now());
        _waitBegan.reset();
        _skipPauses = skip;
        ++_changes;
    }
    _changed.notify_all();
}

uint64_t Player::shownPosition(Clock::time_point now) const
{
    if (!_waitBegan || _waitRealMs <= 0) return _positionMs;
    const double real = std::chrono::duration<double, std::milli>(now - *_waitBegan).count();
    const double share = std::clamp(real / _waitRealMs, 0.0, 1.0);
    return _positionMs + uint64_t(double(_waitRecordedMs) * share);
}

wire::PlayerView Player::view()
{
    std::lock_guard lock(_mutex);
    wire::PlayerView v;
    v.playing = _playing && !_ended;
    v.speed = _speed;
    v.positionMs = _seekTo ? *_seekTo : std::min(shownPosition(Clock::now()), _durationMs);
    v.durationMs = _durationMs;
    v.cols = _screen.cols();
    v.rows = _screen.rows();
    v.flag = _ended;
    return v;
}

void Player::moveTo(uint64_t positionMs)
{
    _screen.moveTo(positionMs);
    _positionMs = positionMs;
    _waitBegan.reset();
}

void Player::sendFrame(bool full)
{
    std::vector<uint8_t> frame;
    _frameHeld = false;
    if (full) {
        _screen.emulator().fullFrame(frame);
    } else if (!_screen.emulator().takeFrame(frame)) {
        // Held by a synchronized update: asked for again while the player waits, as the update
        // may end only at the hold's cap.
        _frameHeld = _screen.emulator().holdsFrames();
        return;
    }
    if (!_sink.send(wire::TerminalEventFrame{std::move(frame)})) _closed = true;
}

void Player::run()
{
    std::unique_lock lock(_mutex);
    while (!_closed) {
        if (_seekTo) {
            moveTo(*_seekTo);
            _seekTo.reset();
            sendFrame(true);
            continue;
        }
        if (!_playing || _ended) {
            // Paused or at the end, no output comes to end a held update: show the screen as it is.
            if (_frameHeld) sendFrame(true);
            const uint64_t seen = _changes;
            _changed.wait(lock, [&] { return _closed || _changes != seen; });
            continue;
        }
        if (_screen.next() >= _blocks.size()) {
            _positionMs = _durationMs;
            _ended = true;
            _waitBegan.reset();
            continue;
        }
        const uint64_t target = std::max(_blocks[_screen.next()].atMs, _positionMs);
        const uint64_t recorded = target - _positionMs;
        const uint64_t played = _skipPauses ? std::min(recorded, kLongestPauseMs) : recorded;
        const double realMs = double(played) / _speed;
        const auto began = Clock::now();
        _waitBegan = began;
        _waitRecordedMs = recorded;
        _waitRealMs = realMs;
        const uint64_t seen = _changes;
        const auto deadline = began + std::chrono::microseconds(int64_t(realMs * 1000));
        const auto wake = _frameHeld ? std::min(deadline, began + kHeldFrameLook) : deadline;
        if (_changed.wait_until(lock, wake, [&] { return _closed || _changes != seen; })) {
            // A control came first; it has set the position where the wait had come to.
            if (_waitBegan) _positionMs = shownPosition(Clock::now());
            _waitBegan.reset();
            continue;
        }
        if (wake < deadline) {
            // The wait goes on from where it has come to, once the held frame was asked for.
            _positionMs = shownPosition(Clock::now());
            _waitBegan.reset();
            sendFrame(false);
            continue;
        }
        _waitBegan.reset();
        _screen.feedUpTo(target);
        _positionMs = target;
        sendFrame(false);
    }
    _sink.close();
}

Players &Players::shared()
{
    static auto *players = new Players();
    return *players;
}

void Players::add(uint64_t sessionId, std::shared_ptr<Player> player)
{
    std::shared_ptr<Player> previous;
    {
        std::lock_guard lock(_mutex);
        previous = std::move(_players[sessionId]);
        _players[sessionId] = std::move(player);
    }
}

std::shared_ptr<Player> Players::find(uint64_t sessionId) const
{
    std::lock_guard lock(_mutex);
    const auto it = _players.find(sessionId);
    return it == _players.end() ? nullptr : it->second;
}

std::shared_ptr<Player> Players::remove(uint64_t sessionId)
{
    std::lock_guard lock(_mutex);
    const auto it = _players.find(sessionId);
    if (it == _players.end()) return nullptr;
    auto player = std::move(it->second);
    _players.erase(it);
    return player;
}

} // namespace zelvik::recording
