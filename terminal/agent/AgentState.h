#pragma once

// What an AI coding agent in a pane is doing, merged from the status the program reports about
// itself (the program-status sequence) and what the core reads off its screen: working, waiting
// for the user (the question, the answers it offers and the bytes that give them), idle, done or
// stopped on an error, with its turn time, tokens, context left and task list. Session alerts
// compute it for every watched pane; the agents' screens list it. Also: whether a typed command
// line starts an agent.

#include "core_api/wire/records/AlertsRecords.h"
#include "terminal/session/ProgramStatus.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>

#include <optional>
#include <vector>

namespace terminal {

struct AgentState {
    QString state;    // "waiting", "working", "idle", "done" or "error"
    QString tool;     // the display name; empty when unknown
    QString waitKind; // what it waits for ("choice", "input", "permission", "auth", …); empty for none
    QString question;
    std::optional<QString> detail; // the program's message, else its title
    std::optional<int> progress;
    std::optional<int> turnSecs;
    std::optional<QString> turnTokens;
    std::optional<int> contextLeft;
    std::vector<wire::AgentTaskInfo> tasks;
    std::optional<QByteArray> yesBytes, noBytes;
    std::vector<wire::AgentChoice> choices;
    bool fromStatus = false; // rests on the program's own status, not on the screen

    bool canAnswer() const { return state == QLatin1String("waiting") && yesBytes && noBytes; }
    bool operator==(const AgentState &other) const;

    static std::optional<AgentState> of(const std::optional<ProgramStatus> &status,
                                        const std::optional<wire::AgentScreenInfo> &screen);
    // "claude", "Claude-Code" → "Claude Code"; none outside the known agents.
    static std::optional<QString> toolName(const QString &name);
};

// The agent a command line starts in the foreground ("cd app && FOO=1 sudo claude" → "Claude
// Code"), or none (not an agent, or one of its one-shot subcommands such as --version).
std::optional<QString> agentToolIn(const QString &line);

} // namespace terminal
