#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace terminal {

// One simple command of a shell line: its words after quote removal and escapes, and its
// redirections (operator, target).
struct ShellCommand {
    QStringList words;
    std::vector<std::pair<QString, QString>> redirects;
};

// A shell line read the way a POSIX shell splits it (quotes, escapes, $(…) and `…`
// substitutions, redirections, pipes and lists), without running anything: the pipelines in
// order, the texts of the command substitutions, and whether every quote and bracket closed.
struct ShellLine {
    std::vector<std::vector<ShellCommand>> pipelines;
    QStringList substitutions;
    bool complete = true;

    std::vector<ShellCommand> commands() const;
};

// POSIX dialect; example placeholders are not rewritten.
ShellLine parseShell(const QString &line);

} // namespace terminal
