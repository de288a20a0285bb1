#pragma once

// A recording part's screen at any position: its output blocks fed through our emulator, with a
// copy of the emulator kept as a keyframe after every megabyte of output (farther apart in a big
// part, so that at most 64 are kept), so that a seek starts from the nearest keyframe at or before
// its position, backwards too, instead of from the part's start.

#include "zelvik/recording/RecordingFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace zelvik::term {
class Emulator;
}

namespace zelvik::recording {

class ReplayScreen final {
public:
    static constexpr uint64_t kKeyframeBytes = 1u << 20;
    static constexpr uint64_t kMostKeyframes = 64;
    static constexpr uint32_t kScrollback = 10000;

    ReplayScreen(const std::vector<Block> &blocks, uint16_t cols, uint16_t rows);
    ~ReplayScreen();
    ReplayScreen(const ReplayScreen &) = delete;
    ReplayScreen &operator=(const ReplayScreen &) = delete;

    // The screen after every block at or before the position, reached from a keyframe.
    void moveTo(uint64_t positionMs);
    // Feeds on up to the position (playing forward).
    void feedUpTo(uint64_t positionMs);

    term::Emulator &emulator() { return *_emulator; }
    // The index of the next block to feed.
    size_t next() const { return _next; }
    uint16_t cols() const { return _cols; }
    uint16_t rows() const { return _rows; }
    // Output between two keyframes.
    uint64_t keyframeEvery() const { return _every; }
    // What was fed since the start, and the keyframes kept (tests and benchmarks).
    uint64_t fedBytes() const { return _fed; }
    size_t keyframes() const { return _keys.size(); }

private:
    struct Keyframe {
        std::unique_ptr<term::Emulator> screen;
        uint16_t cols = 0;
        uint16_t rows = 0;
    };
    void restart();
    void restore(size_t next, const Keyframe &key);
    void feedOne(const Block &block);

    const std::vector<Block> &_blocks;
    const uint16_t _startCols;
    const uint16_t _startRows;
    std::unique_ptr<term::Emulator> _emulator;
    size_t _next = 0;
    uint16_t _cols;
    uint16_t _rows;
    uint64_t _fed = 0;
    uint64_t _sinceKey = 0;
    uint64_t _every = kKeyframeBytes;
    std::map<size_t, Keyframe> _keys; // by the index of the block after them
};

} // namespace zelvik::recording
