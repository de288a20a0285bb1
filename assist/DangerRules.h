#pragma once

#include "assist/Unwrap.h"

#include <QString>

#include <optional>

namespace terminal {
struct ShellCommand;
}

// The pieces of the danger check that call each other: the check at a depth, the hidden-run
// checks, the POSIX and Windows rule tables and the container rules. Pure functions.
namespace assist::danger {

using Finding = std::optional<QString>;

Finding askDangerAt(const QString &line, Dialect dialect, int depth);
// `words` are the command's words unwrapped for the dialect, read once per check by its caller.
Finding hiddenRun(const terminal::ShellCommand &command, const WordList &words, int position, Dialect dialect,
                  int depth);
Finding posixRule(const WordList &words);
Finding windowsRule(const terminal::ShellCommand &command);

// find's -exec, -execdir, -ok, -okdir run rm, shred or unlink.
bool findRuns(const WordList &args);
Finding findExecDanger(const WordList &args);

// docker's and podman's arguments from the subcommand on.
WordList containerCommand(const WordList &args);
// The options of "run" or "create" before the image name.
Finding containerRunDanger(const WordList &options);
bool wholeHostFolder(QStringView path);

bool secretFile(QStringView path);
bool networkTool(QStringView name);

} // namespace assist::danger
