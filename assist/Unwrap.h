#pragma once

#include "assist/DangerWords.h"

#include <QString>

#include <optional>

// Which words of a command really name the program (wrappers such as sudo, env, timeout and
// xargs with their options, shell keywords, assignments and case patterns dropped), and the
// command lines that su, runuser, flock, script, sg, env -S, watch and ssh carry as arguments.
namespace assist::danger {

enum class Dialect { posix, windows };

// The words from the program's name on: unwrapping only drops words at the front.
WordList unwrap(WordList words, Dialect dialect);
WordList unwrapPosix(WordList words);
// The inner line a command carries; `words` starts with the program word.
std::optional<QString> shellLine(const WordList &words);

} // namespace assist::danger
