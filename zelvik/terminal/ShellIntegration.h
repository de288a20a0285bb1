#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace zelvik::term {

// State of a command as frames show it beside its prompt.
enum class PromptState : uint8_t { Idle = 0, Running = 1, Succeeded = 2, Failed = 3 };

// A command seen through shell integration, as the session asks for it.
struct ShellCommandInfo {
    std::optional<std::string> command;
    std::optional<int32_t> exitCode;
    std::optional<uint64_t> durationMs;
    bool running = false;

    bool operator==(const ShellCommandInfo &) const = default;
};

// The commands that OSC 133 marks announced (FinalTerm's convention, as shells emit it):
// A starts a prompt, B the typed command, C its output, D its end with the exit status.
// Rows carry the command ids (RowInfo::promptId, outputId), so marks move with the text;
// this class keeps what rows cannot: texts, times and exit codes, for the latest commands.
class ShellIntegration final {
public:
    static constexpr size_t kMaxCommands = 2000;

    struct Command {
        uint32_t id = 0;
        std::string text;
        bool hasInput = false;  // B seen
        uint64_t inputLine = 0; // absolute line of B
        int inputCol = 0;
        bool started = false; // C seen
        bool ended = false;   // D seen
        std::optional<int32_t> exitCode;
        uint64_t startMs = 0;
        uint64_t endMs = 0;
    };

    bool seen() const { return _seen; }
    void markSeen() { _seen = true; }

    Command &begin();
    Command *current() { return _commands.empty() ? nullptr : &_commands.back(); }
    const Command *current() const { return _commands.empty() ? nullptr : &_commands.back(); }
    const Command *find(uint32_t id) const;
    // The newest command that ran (C seen), if any.
    const Command *lastRun() const;
    PromptState stateOf(uint32_t id) const;
    ShellCommandInfo infoOf(const Command &command) const;
    // True while the user types a command after B and before C.
    bool typing() const;
    void reset();

private:
    std::deque<Command> _commands;
    uint32_t _nextId = 1;
    bool _seen = false;
};

} // namespace zelvik::term
