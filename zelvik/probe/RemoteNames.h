#pragma once

// Names read from a server for tab completion: the branches of a git repository and the commands
// on the PATH. The server's output is untrusted: a name with a control or direction-changing
// character, invalid UTF-8, white space or an unreasonable length is left out rather than shown,
// and the list is bounded.

#include <string>
#include <string_view>
#include <vector>

namespace zelvik::probe {

class RemoteNames final {
public:
    static constexpr size_t kMaxNames = 5000;
    static constexpr size_t kMaxNameLength = 255;

    // The side command that lists the branch names of the repository at `folder` (an argument,
    // never part of the script) between lines of `tag`.
    static std::string branchesCommand(std::string_view folder, std::string_view tag);
    // The side command that lists the executable names in the folders of the PATH.
    static std::string commandsCommand(std::string_view tag);

    // The names between the tag lines, cleaned, without duplicates, in the order printed;
    // `dropRemoteHead` leaves out "<remote>/HEAD".
    static std::vector<std::string> branches(std::string_view output, std::string_view tag);
    // As above, sorted.
    static std::vector<std::string> commands(std::string_view output, std::string_view tag);

    // Whether a name may be shown as it is.
    static bool isCleanName(std::string_view name);
};

} // namespace zelvik::probe
