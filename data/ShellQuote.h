#pragma once

#include <QString>

namespace appdata {

// Quotes a text for a POSIX shell. Texts with control or invisible characters use the $'…' form
// (bash, zsh and ksh read it) so that nothing hidden reaches the command line unescaped.
class ShellQuote final {
public:
    enum class Mode { whenNeeded, always };
    static QString quote(const QString &text, Mode mode = Mode::whenNeeded);
};

} // namespace appdata
