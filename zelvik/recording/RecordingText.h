#pragma once

// The text of a recording, line by line with the time each line ended, read from its output
// blocks without a screen: escape sequences (ECMA-48 CSI, OSC, DCS and the two-byte escapes)
// are dropped, a carriage return starts the line over, a backspace takes one character back.
// Shell integration marks (OSC 133, as FinalTerm defined them: A prompt, B command start,
// C command executed) are reported as they pass, so that the outline can take the command a
// prompt was given. Search and the outline read recordings through it.

#include "zelvik/recording/RecordingFile.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::recording {

class RecordingText final {
public:
    struct Line {
        uint64_t atMs;
        std::string text;
    };
    // A finished line; `mark` is one of 'A', 'B', 'C' for an OSC 133 mark (text empty), else 0.
    using Sink = std::function<void(uint64_t atMs, char mark, std::string_view text)>;

    explicit RecordingText(Sink sink) : _sink(std::move(sink)) { }
    void feed(uint64_t atMs, std::string_view bytes);
    void finish(uint64_t atMs);

private:
    enum class State { Text, Escape, Csi, Osc, OscEscape, Dcs, DcsEscape };
    void endLine(uint64_t atMs);
    void oscDone(uint64_t atMs);

    Sink _sink;
    State _state = State::Text;
    std::string _line;
    std::string _osc;
    // Where the command begins on the line, after an OSC 133 B mark.
    size_t _commandFrom = std::string::npos;
    bool _carriage = false;
};

// The hits of a case-insensitive search over the lines (at most `limit`).
std::vector<wire::SearchHit> searchBlocks(const std::vector<Block> &blocks, std::string_view query, size_t limit = 500);
// The commands: from OSC 133 marks when the recording has them (the text between B and C), else
// from typed lines when typed input was kept, else deduced from lines that look like a prompt
// followed by a command ("user@host:~$ ls").
std::vector<wire::CommandRow> outlineOf(const std::vector<Block> &blocks);

} // namespace zelvik::recording
