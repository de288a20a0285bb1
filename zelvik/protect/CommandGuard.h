#pragma once

#include "core_api/wire/records/ProtectRecords.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace zelvik::protect {

// Where a checked line will run. Rules about cutting the connection to the machine only apply
// when the line runs on a machine reached over the network.
struct GuardContext {
    bool remote = true;
};

// The command guard: reads a shell line as the shell would (words, quotes, pipes, lists,
// substitutions, wrappers such as sudo, env or sh -c) and judges each simple command against
// rules for commands that destroy data, cut the connection or run code unseen. Each finding
// carries a "guard." code of the app's danger texts, an English title and detail.
class CommandGuard final {
public:
    // Longer lines are not read; they get "guard.too-long".
    static constexpr size_t kMaxChecked = 64 * 1024;
    // Substitutions and wrapped lines nested deeper are not read; they get "guard.too-nested".
    static constexpr int kMaxDepth = 4;

    // Every finding of the line, the first of each code, in the order the rules met them.
    static std::vector<wire::Warning> checkAll(std::string_view line, const GuardContext &context = {});
    // The first finding, or none for a line that the rules find harmless.
    static std::optional<wire::Warning> check(std::string_view line, const GuardContext &context = {});

    // The warning record of a code, with its English texts.
    static wire::Warning warning(std::string_view code, uint32_t count = 0);
    // Every code a warning of the guard can carry, so that the app's texts can be checked for each.
    static std::vector<std::string_view> codes();
};

} // namespace zelvik::protect
