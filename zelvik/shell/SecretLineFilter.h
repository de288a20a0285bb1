#pragma once

// Decides whether a command line looks as if it holds a password or a token, so that a shell
// history import leaves it out. It errs on the side of leaving out: a command that only names
// an option such as --password is dropped too. Plain text matching, no regular expressions, so
// that histories of hundreds of thousands of lines are checked quickly.

#include <string_view>

namespace zelvik::shell {

class SecretLineFilter final {
public:
    static bool looksSecret(std::string_view command);
};

} // namespace zelvik::shell
