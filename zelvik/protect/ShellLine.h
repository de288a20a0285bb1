#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::protect {

// One word of a command after quote removal. Expansions ($VAR, ${VAR}, $(…), `…`) stay as
// written, since their value is not known before the shell runs them.
struct ShellWord {
    std::string text;
    bool quoted = false;  // some part of it was quoted
    bool expands = false; // it holds an expansion that is not single-quoted
};

// A redirection of one command: the operator as written without its file descriptor
// (">", ">>", ">|", "<", "<<", "<<<", "<>", "&>", "&>>", ">&", "<&") and its target word.
struct ShellRedirect {
    std::string op;
    ShellWord target;
    bool truncates() const { return op == ">" || op == ">|" || op == "&>" || op == "<>"; }
    bool writes() const { return truncates() || op == ">>" || op == "&>>"; }
};

// A simple command: its words, its redirections and how it joins the command before it.
struct ShellCommand {
    std::vector<ShellWord> words;
    std::vector<ShellRedirect> redirects;
    // ";" (also for a line break), "&&", "||", "|" (also "|&"), "&", or "" for the first.
    std::string joinedBy;
    bool pipedIn() const { return joinedBy == "|"; }
};

// A command line read the way a POSIX shell splits it (XCU 2.3 token recognition, 2.6.7 quote
// removal): words, operators, redirections, comments, here-document bodies, and the text of
// command and process substitutions, which the caller reads as lines of their own.
struct ShellLine {
    std::vector<ShellCommand> commands;
    std::vector<std::string> substitutions;
    bool complete = true; // every quote and substitution was closed

    static ShellLine parse(std::string_view text);
};

// The last path component of a command word ("/usr/bin/rm" gives "rm").
std::string_view commandName(std::string_view word);

} // namespace zelvik::protect
