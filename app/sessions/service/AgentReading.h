#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What session alerts read from the screen and from typed commands, without any state.
namespace agentreading {

// White space runs become one space, the ends are trimmed; longer than `max` characters it is
// cut to `max` − 1 characters, right-trimmed and ended with "…".
QString shorten(const QString &text, int max = 140);

// The first 12 lower-case hex digits of SHA-256 over waitKind "\n" question "\n" detail: a
// waiting agent's question travels with this mark so an answer is typed only while the agent
// still asks the same thing.
QString markOf(const QString &waitKind, const QString &question, const QString &detail);

// The text of an AI agent's last answer on the screen rows (a "● " or "⏺ " block above its
// input prompt), or none.
std::optional<QString> agentLastReply(const QStringList &rows);

// The last sentence of the reply's last line when that line ends with "?".
std::optional<QString> questionIn(const QString &reply);

// The AI coding agent a command line starts ("Claude Code", "Codex", …), looking through
// wrappers (sudo, env, NAME=value, paths); none for other commands and for the agents'
// non-interactive uses (--version, -p, mcp, …).
std::optional<QString> agentToolIn(const QString &commandLine);

} // namespace agentreading

} // namespace app
