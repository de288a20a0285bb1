#pragma once

// Readers of a terminal screen's text, for the session alerts: which AI coding agent runs on it
// (Claude Code, Codex, Gemini CLI, Aider, OpenCode, Qwen Code or Copilot CLI, given by its program
// name) and what it is doing: working while it shows its interrupt hint (with the turn's seconds
// and tokens when the hint's line shows them), waiting while it shows a numbered choice or a
// yes/no question (a sign-in question has the kind "auth"), idle otherwise; the context left and
// the task list. Also whether a tmux client draws the screen. They read only the rows and the
// title, as the emulator shows them; a screen they do not recognise gives nothing.

#include "core_api/wire/records/AlertsRecords.h"

#include <optional>
#include <string>
#include <vector>

namespace zelvik::alerts {

struct ScreenText {
    std::vector<std::string> rows; // top to bottom
    std::string title;
    bool altScreen = false;
    std::optional<std::string> runningCommand; // as shell integration saw it
};

class ScreenReaders final {
public:
    static std::optional<wire::AgentScreenInfo> agentScreen(const ScreenText &screen);
    // tmux's status line (its default "[session] 0:window*" form) at the bottom or the top of the
    // alternate screen, or a running command that is tmux.
    static bool runsTmux(const ScreenText &screen);
};

} // namespace zelvik::alerts
