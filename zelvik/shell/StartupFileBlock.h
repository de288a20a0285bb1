#pragma once

// The block of shell-integration lines in a shell's start-up file: a start marker line, the
// lines, an end marker line. Marker lines are comments holding ">>> Quorvane" and
// "<<< Quorvane"; the user may have edited what is around them, so they are found by that text
// rather than by the whole line. Pure text work: reading and writing the file is the caller's.

#include <string>
#include <string_view>

namespace zelvik::shell {

class StartupFileBlock final {
public:
    static constexpr std::string_view startMarker = "# >>> Quorvane shell integration >>>";
    static constexpr std::string_view endMarker = "# <<< Quorvane shell integration <<<";

    enum class Removal {
        Removed,    // every marked block was taken out
        NotThere,   // the file has no start marker
        Unbalanced, // a start marker without its end marker (or the reverse): nothing is changed
    };
    struct RemovalResult {
        Removal outcome = Removal::NotThere;
        std::string text;
    };

    // True when the text holds a start marker line.
    static bool contains(std::string_view text);
    // What to append to a file holding `text` so that `lines` follow its last line: a newline
    // first when the file does not end with one.
    static std::string appendix(std::string_view text, std::string_view lines);
    // The text without its marked blocks; every other byte stays as it was.
    static RemovalResult remove(std::string_view text);
};

} // namespace zelvik::shell
