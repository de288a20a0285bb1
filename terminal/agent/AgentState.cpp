#include "terminal/agent/AgentState.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace terminal {

namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

QByteArray bytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
}

struct Known {
    const char *name;
    const char *display;
};

const std::vector<Known> &knownAgents()
{
    static const std::vector<Known> agents = {
        {"claude", "Claude Code"},  {"claude-code", "Claude Code"}, {"claude_code", "Claude Code"},
        {"codex", "Codex"},         {"gemini", "Gemini CLI"},       {"aider", "Aider"},
        {"opencode", "OpenCode"},   {"qwen", "Qwen Code"},          {"qwen-code", "Qwen Code"},
        {"copilot", "Copilot CLI"},
    };
    return agents;
}

void takeWait(AgentState &s, const wire::AgentWaitInfo &wait, bool answers)
{
    s.question = text(wait.question);
    s.choices = wait.choices;
    if (!answers) return;
    if (wait.yesKeys) s.yesBytes = bytes(*wait.yesKeys);
    if (wait.noKeys) s.noBytes = bytes(*wait.noKeys);
}

} // namespace

bool AgentState::operator==(const AgentState &o) const
{
    auto sameTasks = [](const std::vector<wire::AgentTaskInfo> &a, const std::vector<wire::AgentTaskInfo> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto &x, const auto &y) { return x.title == y.title && x.done == y.done; });
    };
    auto sameChoices = [](const std::vector<wire::AgentChoice> &a, const std::vector<wire::AgentChoice> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const auto &x, const auto &y) { return x.label == y.label && x.keys == y.keys; });
    };
    return state == o.state && tool == o.tool && waitKind == o.waitKind && question == o.question &&
        detail == o.detail && progress == o.progress && turnSecs == o.turnSecs && turnTokens == o.turnTokens &&
        contextLeft == o.contextLeft && sameTasks(tasks, o.tasks) && yesBytes == o.yesBytes && noBytes == o.noBytes &&
        sameChoices(choices, o.choices) && fromStatus == o.fromStatus;
}

std::optional<QString> AgentState::toolName(const QString &name)
{
    const QString lower = name.toLower();
    for (const Known &k : knownAgents())
        if (lower == QLatin1String(k.name)) return QString::fromLatin1(k.display);
    return std::nullopt;
}

std::optional<AgentState> AgentState::of(const std::optional<ProgramStatus> &status,
                                         const std::optional<wire::AgentScreenInfo> &screen)
{
    const wire::AgentWaitInfo *wait = screen && screen->wait ? &*screen->wait : nullptr;
    std::optional<QString> tool = toolName(screen ? text(screen->tool) : QString());
    if (!tool && status && status->app) tool = toolName(*status->app).value_or(*status->app);

    AgentState s;
    s.tool = tool.value_or(QString());
    if (screen) {
        if (screen->count) s.turnSecs = int(*screen->count);
        if (screen->turnTokens) s.turnTokens = text(*screen->turnTokens);
        if (screen->contextLeft) s.contextLeft = int(*screen->contextLeft);
        s.tasks = screen->tasks;
    }

    std::optional<QString> reported;
    if (status) {
        const QString st = status->state;
        // The program-status states: "blocked" is the one that waits for the user; any other text
        // (a "waiting" too) leaves the state to the screen.
        if (st == QLatin1String("blocked")) reported = QStringLiteral("waiting");
        else if (st == QLatin1String("working") || st == QLatin1String("idle") || st == QLatin1String("done") ||
                 st == QLatin1String("error"))
            reported = st;
    }
    const bool screenAsks = screen && screen->state == "waiting" && wait && wait->kind == "choice";
    const bool screenDecides = reported && (*reported == QLatin1String("idle") || *reported == QLatin1String("done")) &&
        screenAsks;
    if (reported && !screenDecides) {
        s.state = *reported;
        const bool waiting = s.state == QLatin1String("waiting");
        const wire::AgentWaitInfo *counted = waiting && wait && wait->kind != "input" ? wait : nullptr;
        if (waiting) s.waitKind = status->kind ? *status->kind : counted ? text(counted->kind) : QString();
        if (counted) takeWait(s, *counted, true);
        s.detail = status->msg ? status->msg : status->title;
        s.progress = status->progress;
        s.fromStatus = true;
        return s;
    }
    if (!screen) return std::nullopt;
    s.state = screen->state == "waiting" ? QStringLiteral("waiting")
        : screen->state == "working"     ? QStringLiteral("working")
                                         : QStringLiteral("idle");
    if (s.state == QLatin1String("waiting") && wait) {
        s.waitKind = text(wait->kind);
        takeWait(s, *wait, wait->kind != "input");
    }
    return s;
}

std::optional<QString> agentToolIn(const QString &line)
{
    static const QRegularExpression lists(QStringLiteral("&&|\\|\\||;"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression assignment(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*="));
    const QStringList parts = line.split(lists);
    const QStringList words = parts.isEmpty() ? QStringList()
                                              : parts.last().trimmed().split(blanks, Qt::SkipEmptyParts);
    static const QStringList prefixes = {"sudo", "command", "builtin", "nohup", "time", "exec", "env"};
    qsizetype at = 0;
    while (at < words.size() && (prefixes.contains(words[at]) || assignment.match(words[at]).hasMatch())) ++at;
    if (at >= words.size()) return std::nullopt;
    const QString program = words[at].section(QLatin1Char('/'), -1);
    static const QStringList agents = {"claude", "codex", "gemini", "aider", "opencode", "qwen", "copilot"};
    if (!agents.contains(program)) return std::nullopt;
    static const QStringList oneShot = {"-p",      "--print", "-v",     "--version", "-h",     "--help",
                                        "update",  "upgrade", "mcp",    "config",    "doctor", "exec",
                                        "install", "login",   "logout", "auth"};
    for (qsizetype i = at + 1; i < words.size(); ++i)
        if (oneShot.contains(words[i])) return std::nullopt;
    return AgentState::toolName(program);
}

} // namespace terminal
