#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Which words of a command really name the program (wrappers such as sudo, env, timeout and
// xargs with their options, shell keywords, assignments and case patterns dropped), and the
// command lines that su, runuser, flock, script, sg, env -S, watch and ssh carry as arguments.
namespace assist::danger {

enum class Dialect { posix, windows };

QStringList unwrap(QStringList words, Dialect dialect);
QStringList unwrapPosix(QStringList words);
// The inner line a command carries; `words` starts with the program word.
std::optional<QString> shellLine(const QStringList &words);

} // namespace assist::danger
