#pragma once

// The commands the core runs on a server over an SSH exec channel (RFC 4254 section 6.5). The
// server hands each to the user's login shell, which may be sh, bash, zsh, fish or csh, so every
// command is `sh -c '<script>' sh '<argument>'...`: the script is one fixed line of our own with
// no single quote, backslash-quote or '!' in it (which fish and csh would read differently), and
// every path or text it works on is a positional argument, single-quoted with '\'' for a quote,
// the one quoting that all of these shells read alike. File contents go through the channel's
// standard input, never into the command.

#include <optional>
#include <string>
#include <string_view>

namespace zelvik::shell {

class RemoteScript final {
public:
    // Exit status of a read command when the file is not there.
    static constexpr int fileMissing = 3;

    // 'text', with every ' written as '\''.
    static std::string quote(std::string_view text);

    // A fresh random tag that marks where a file's bytes begin and end in a command's output, so
    // that whatever the login shell's start-up files print around them is left aside.
    static std::string newTag();

    // Prints the file at `homePath` (relative to $HOME) between the tag's lines; exits with
    // fileMissing when there is no such file.
    static std::string readFile(std::string_view homePath, std::string_view tag);
    // The file's bytes out of a read command's output; none when the tags are missing.
    static std::optional<std::string> unframe(std::string_view output, std::string_view tag);

    // Saves a copy of the file (when it exists) as its path + `backupSuffix`, then appends the
    // standard input to it; the folder is made when missing.
    static std::string appendToFile(std::string_view homePath, std::string_view backupSuffix);
    // Saves a copy as above, then replaces the file's contents with the standard input. The new
    // contents are complete in a file beside it before the file changes; a regular file is
    // replaced in one rename that keeps its mode, a symbolic link is written through.
    static std::string replaceFile(std::string_view homePath, std::string_view backupSuffix);

private:
    static std::string inSh(std::string_view script, std::string_view first, std::string_view second);
};

} // namespace zelvik::shell
