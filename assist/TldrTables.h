#pragma once

#include <utility>
#include <vector>

namespace assist::tldr {

const std::vector<const char *> &stopWords();
// A word and its expansion, English words separated by single spaces.
const std::vector<std::pair<const char *, const char *>> &englishSynonyms();
const std::vector<std::pair<const char *, const char *>> &foreignSynonyms();

// The 192 programs so common that their pages are favoured.
const std::vector<const char *> &baseCommands();

} // namespace assist::tldr
