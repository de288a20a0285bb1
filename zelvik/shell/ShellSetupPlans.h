#pragma once

// The shell-integration lines for each shell we set up, and the start-up file they go into.
// The lines mark prompts and commands with OSC 133 (A prompt, B command line, C output,
// D end with the exit status; FinalTerm's convention) and report the current folder with OSC 7
// (a file:// URL, RFC 8089), which our emulator turns into prompt marks and commands. They run
// only in interactive shells, only once per shell, and sit between marker comments so that
// StartupFileBlock can find and remove them exactly.

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::shell {

struct ShellSetup {
    std::string shell;
    // The start-up file as the user reads it ("~/.bashrc") and relative to the home folder.
    std::string file;
    std::string homePath;
    // The block appended to the file, markers included, ending with a newline.
    std::string lines;
    // Where the copy of the file is saved before a change, as the user reads it.
    std::string backupFile;
};

class ShellSetupPlans final {
public:
    static constexpr std::string_view backupSuffix = ".quorvane-backup";

    // The set-up for "bash", "zsh" or "fish"; none for any other shell.
    static std::optional<ShellSetup> find(std::string_view shell);
};

} // namespace zelvik::shell
