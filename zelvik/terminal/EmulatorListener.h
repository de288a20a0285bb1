#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::term {

// Prompt marks of shell integration (OSC 133, FinalTerm convention).
enum class PromptMarkKind : uint8_t {
    PromptStart,  // A
    CommandStart, // B: the user types the command from here
    OutputStart,  // C: the command runs
    CommandEnd,   // D
};

// What the emulator reports to the session that owns it. Replies to the program (device
// attributes, cursor reports, colour answers) go through `replyToHost`, apart from typed
// input. Every call is made from inside Emulator::feed and must not call back into feed.
class EmulatorListener {
public:
    virtual ~EmulatorListener() = default;

    virtual void replyToHost(std::string_view bytes) { }
    virtual void titleChanged(std::string_view title) { }
    virtual void bell() { }
    // OSC 7: the shell's current folder (a decoded path).
    virtual void folderReported(std::string_view path) { }
    // OSC 9 and OSC 777 notify.
    virtual void notice(std::string_view title, std::string_view body) { }
    // OSC 9;4: state 0 clears, 1 normal, 2 error, 3 busy, 4 paused; value in percent.
    virtual void progress(uint8_t state, uint8_t value) { }
    // Our program-status sequence (OSC 6973, docs/core.md): what a program says it is doing. An
    // empty state clears the last one.
    struct ProgramStatus {
        std::string state;
        std::optional<std::string> kind, app, title, msg;
        std::optional<uint8_t> progress;
    };
    virtual void programStatus(const ProgramStatus &status) { }
    // OSC 52 set: the program asks to put text on the clipboard; the app asks the user.
    virtual void clipboardSetRequested(std::string_view text) { }
    virtual void promptMark(PromptMarkKind kind) { }
    // A command seen through shell integration started (C) or ended (D).
    virtual void commandStarted(std::string_view command) { }
    virtual void commandEnded(const std::optional<std::string> &command, std::optional<int32_t> exitCode,
                              uint64_t durationMs)
    { }
    // The mode bits that frames carry changed (mouse reporting, bracketed paste, ...).
    virtual void modesChanged(uint32_t frameModes) { }
};

} // namespace zelvik::term
