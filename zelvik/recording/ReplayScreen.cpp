#include "zelvik/recording/ReplayScreen.h"

#include "zelvik/terminal/Emulator.h"

#include <algorithm>

namespace zelvik::recording {

ReplayScreen::ReplayScreen(const std::vector<Block> &blocks, uint16_t cols, uint16_t rows)
    : _blocks(blocks), _startCols(cols ? cols : 80), _startRows(rows ? rows : 24), _cols(_startCols), _rows(_startRows)
{
    uint64_t output = 0;
    for (const Block &b : blocks)
        if (b.kind == BlockKind::Output) output += b.bytes.size();
    _every = std::max(kKeyframeBytes, output / kMostKeyframes);
    restart();
}

ReplayScreen::~ReplayScreen() = default;

void ReplayScreen::restart()
{
    _emulator = std::make_unique<term::Emulator>(_startCols, _startRows, kScrollback);
    _cols = _startCols;
    _rows = _startRows;
    _next = 0;
    _sinceKey = 0;
}

void ReplayScreen::restore(size_t next, const Keyframe &key)
{
    _emulator = key.screen->clone();
    _cols = key.cols;
    _rows = key.rows;
    _next = next;
    _sinceKey = 0;
}

void ReplayScreen::feedOne(const Block &b)
{
    if (b.kind == BlockKind::Output) {
        _emulator->feed(b.bytes);
        _fed += b.bytes.size();
        _sinceKey += b.bytes.size();
    } else if (b.kind == BlockKind::Resize && b.bytes.size() == 4) {
        const auto cols = uint16_t(uint8_t(b.bytes[0]) | uint8_t(b.bytes[1]) << 8);
        const auto rows = uint16_t(uint8_t(b.bytes[2]) | uint8_t(b.bytes[3]) << 8);
        if (cols && rows && (cols != _emulator->cols() || rows != _emulator->rows())) {
            _emulator->resize(cols, rows);
            _cols = cols;
            _rows = rows;
        }
    }
}

void ReplayScreen::feedUpTo(uint64_t positionMs)
{
    while (_next < _blocks.size() && _blocks[_next].atMs <= positionMs) {
        feedOne(_blocks[_next++]);
        if (_sinceKey >= _every && !_keys.count(_next)) {
            _keys.emplace(_next, Keyframe{_emulator->clone(), _cols, _rows});
            _sinceKey = 0;
        }
    }
}

void ReplayScreen::moveTo(uint64_t positionMs)
{
    // The blocks [0, target) make the screen at the position.
    const auto end = std::upper_bound(_blocks.begin(), _blocks.end(), positionMs,
                                      [](uint64_t at, const Block &b) { return at < b.atMs; });
    const size_t target = size_t(end - _blocks.begin());
    // The nearest keyframe at or before the target.
    auto key = _keys.upper_bound(target);
    const bool haveKey = key != _keys.begin();
    if (haveKey) --key;
    if (target < _next) {
        if (haveKey) restore(key->first, key->second);
        else restart();
    } else if (haveKey && key->first > _next) {
        restore(key->first, key->second);
    }
    feedUpTo(positionMs);
}

} // namespace zelvik::recording
