#pragma once

#include "zelvik/terminal/EmulatorListener.h"

#include <optional>
#include <string>
#include <vector>

namespace zelvik::term::test {

// Records what the emulator reports, for the tests to inspect.
struct Recorder final : EmulatorListener {
    std::string replies;
    std::vector<std::string> titles;
    int bells = 0;
    std::vector<std::string> folders;
    std::vector<std::pair<std::string, std::string>> notices;
    std::vector<std::pair<int, int>> progresses;
    std::vector<std::string> clipboard;
    std::vector<PromptMarkKind> marks;
    std::vector<std::string> started;
    struct Ended {
        std::optional<std::string> command;
        std::optional<int32_t> exitCode;
        uint64_t durationMs;
    };
    std::vector<Ended> ended;
    std::vector<uint32_t> modes;
    std::vector<ProgramStatus> statuses;

    void replyToHost(std::string_view bytes) override { replies.append(bytes); }
    void titleChanged(std::string_view t) override { titles.emplace_back(t); }
    void bell() override { ++bells; }
    void folderReported(std::string_view p) override { folders.emplace_back(p); }
    void notice(std::string_view t, std::string_view b) override { notices.emplace_back(t, b); }
    void progress(uint8_t s, uint8_t v) override { progresses.emplace_back(s, v); }
    void clipboardSetRequested(std::string_view t) override { clipboard.emplace_back(t); }
    void promptMark(PromptMarkKind k) override { marks.push_back(k); }
    void commandStarted(std::string_view c) override { started.emplace_back(c); }
    void commandEnded(const std::optional<std::string> &c, std::optional<int32_t> e, uint64_t d) override
    {
        ended.push_back({c, e, d});
    }
    void modesChanged(uint32_t m) override { modes.push_back(m); }
    void programStatus(const ProgramStatus &s) override { statuses.push_back(s); }
};

} // namespace zelvik::term::test
