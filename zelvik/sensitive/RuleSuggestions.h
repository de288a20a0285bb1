#pragma once

// The rules a user may choose for a value they point at in terminal output: the label it
// follows, the table column it stands in, the prefix it begins with, and the value itself.

#include "zelvik/sensitive/SensitiveRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvik::sensitive {

// Candidates for the value at bytes [begin, end) of `line`, most specific first; `above` holds
// the lines above it, nearest first, where a table's header may stand. None for an empty value.
std::vector<Rule> suggestRules(std::string_view line, size_t begin, size_t end, bool hide,
                               const std::vector<std::string> &above);

} // namespace zelvik::sensitive
