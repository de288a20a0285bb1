#pragma once

#include "assist/Unwrap.h"

#include <QString>
#include <QStringList>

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
Finding hiddenRun(const terminal::ShellCommand &command, const QStringList &words, int position, Dialect dialect,
                  int depth);
Finding posixRule(const terminal::ShellCommand &command, const QStringList &words);
Finding windowsRule(const terminal::ShellCommand &command);

// find's -exec, -execdir, -ok, -okdir run rm, shred or unlink.
bool findRuns(const QStringList &args);
Finding findExecDanger(const QStringList &args);

// docker's and podman's arguments from the subcommand on.
QStringList containerCommand(const QStringList &args);
// The options of "run" or "create" before the image name.
Finding containerRunDanger(const QStringList &options);
bool wholeHostFolder(const QString &path);

bool secretFile(const QString &path);
bool networkTool(const QString &name);

} // namespace assist::danger
