#pragma once

// Gathers the shell histories of one machine into one import: where each shell keeps its
// history (relative to the home folder), the commands of every file read in file order, the
// commands left out because they look as if they hold a secret, and the files that were read.

#include "zelvik/shell/ShellHistoryParser.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::shell {

struct HistorySource {
    std::string file;     // as the user reads it: "~/.bash_history"
    std::string homePath; // relative to the home folder
    HistoryFormat format;
};

class ShellHistoryCollector final {
public:
    // bash, zsh (under both of its usual names) and fish, in that order.
    static const std::vector<HistorySource> &sources();

    void add(const HistorySource &source, std::string_view text);

    const std::vector<HistoryEntry> &items() const { return _items; }
    uint32_t leftOut() const { return _leftOut; }
    const std::vector<std::string> &files() const { return _files; }

private:
    std::vector<HistoryEntry> _items;
    uint32_t _leftOut = 0;
    std::vector<std::string> _files;
};

} // namespace zelvik::shell
