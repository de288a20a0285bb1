#pragma once

#include "core_api/wire/records/ShellRecords.h"
#include "terminal/TermFrame.h"

#include <QString>

#include <functional>
#include <optional>

namespace app {

// What the prompt-mark menu's entries do.
struct PromptMarkActions {
    std::function<void(const QString &)> copy;  // puts text on the clipboard and says "Copied"
    std::function<void(const QString &)> paste; // pastes into the session and focuses the pane
    std::function<void()> selectOutput;         // selects the output and focuses the pane
};

// What the desktop menu and the phone sheet of a prompt mark show of its command: the text as the
// server gave it (copied and pasted as the shell ran it), the text cleaned for display (none when
// unknown or blank), and the summary of how it ended.
struct PromptMarkTexts {
    QString raw;
    std::optional<QString> shown;
    QString summary;
    bool failed = false;
};
PromptMarkTexts promptMarkTexts(const QString &language, const std::optional<wire::ShellCommand> &command);

// The screen row of the last command that finished its prompt: with several marks the one before
// the last, since the last is the prompt now waiting for input; none without marks.
std::optional<int> lastPromptRow(const std::vector<terminal::PromptMark> &marks);

} // namespace app
