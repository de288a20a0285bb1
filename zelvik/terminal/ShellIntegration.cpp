#include "zelvik/terminal/ShellIntegration.h"

namespace zelvik::term {

ShellIntegration::Command &ShellIntegration::begin()
{
    _seen = true;
    if (_commands.size() >= kMaxCommands) _commands.pop_front();
    Command c;
    c.id = _nextId++;
    if (_nextId == 0) _nextId = 1;
    _commands.push_back(std::move(c));
    return _commands.back();
}

const ShellIntegration::Command *ShellIntegration::find(uint32_t id) const
{
    if (_commands.empty() || id == 0) return nullptr;
    // Ids rise by one, so the position follows from the first id (until they wrap).
    const uint32_t first = _commands.front().id;
    const uint32_t offset = id - first;
    if (offset < _commands.size() && _commands[offset].id == id) return &_commands[offset];
    for (const auto &c : _commands)
        if (c.id == id) return &c;
    return nullptr;
}

const ShellIntegration::Command *ShellIntegration::lastRun() const
{
    for (auto it = _commands.rbegin(); it != _commands.rend(); ++it)
        if (it->started) return &*it;
    return nullptr;
}

PromptState ShellIntegration::stateOf(uint32_t id) const
{
    const Command *c = find(id);
    if (!c || !c->started) return PromptState::Idle;
    if (!c->ended) return PromptState::Running;
    return c->exitCode.value_or(0) == 0 ? PromptState::Succeeded : PromptState::Failed;
}

ShellCommandInfo ShellIntegration::infoOf(const Command &command) const
{
    ShellCommandInfo info;
    if (!command.text.empty()) info.command = command.text;
    info.exitCode = command.exitCode;
    if (command.started && command.ended)
        info.durationMs = command.endMs >= command.startMs ? command.endMs - command.startMs : 0;
    info.running = command.started && !command.ended;
    return info;
}

bool ShellIntegration::typing() const
{
    return !_commands.empty() && _commands.back().hasInput && !_commands.back().started && !_commands.back().ended;
}

void ShellIntegration::reset()
{
    _commands.clear();
    _seen = false;
}

} // namespace zelvik::term
