#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace terminal {

// One simple command of a shell line: its words after quote removal and escapes, and its
// redirections (operator, target). Apart from the core's record of the same name, which shell
// integration reports.
struct ShellCommand {
    QStringList words;
    std::vector<std::pair<QString, QString>> redirects;
};

// A shell line read the way a shell splits it (quotes, escapes, $(…) and `…` substitutions,
// redirections, pipes and lists), without running anything: the pipelines in order, the texts of
// the command substitutions, and whether every quote and bracket closed.
struct ShellLine {
    std::vector<std::vector<ShellCommand>> pipelines;
    QStringList substitutions;
    bool complete = true;

    std::vector<ShellCommand> commands() const;
};

struct ShellReading {
    // Rewrite the "<file name>" placeholders of example commands to plain words first.
    bool placeholders = true;
    // The PowerShell dialect: the backtick escapes, "(…)" and "{…}" group text.
    bool powershell = false;
};

// Never fails: what cannot be closed stays text and clears `complete`.
ShellLine parseShell(const QString &line, ShellReading how = {});

enum class NameStyle { posix, windows };

// The program a command word names: the part after the last "/" (and "\" for Windows, which
// also lower-cases and drops ".exe"); a word ending in a separator is kept whole.
QString commandName(const QString &word, NameStyle style = NameStyle::posix);

} // namespace terminal
