// The open operations: each fills the session's grid size and command-history flag into the core
// call of its protocol and starts the session on the stream that call returns.
#include "terminal/session/TerminalSession.h"

namespace terminal {

void TerminalSession::openLocal()
{
    start([this] { return _core->openLocal(_id, uint16_t(_cols), uint16_t(_rows), _settings.watchCommands); });
}

void TerminalSession::openSsh(wire::SshOpenOptions options)
{
    options.cols = uint16_t(_cols);
    options.rows = uint16_t(_rows);
    options.commandHistory = _settings.watchCommands;
    if (_settings.startCommand) options.command = _settings.startCommand->toStdString();
    start([this, options = std::move(options)] { return _core->openSsh(_id, options); });
}

void TerminalSession::openMosh(wire::MoshOpenOptions options)
{
    _isMosh = true;
    options.cols = uint16_t(_cols);
    options.rows = uint16_t(_rows);
    options.commandHistory = _settings.watchCommands;
    start([this, options = std::move(options)] { return _core->openMosh(_id, options); });
}

void TerminalSession::openTelnet(wire::TelnetOpenOptions options)
{
    options.cols = uint16_t(_cols);
    options.rows = uint16_t(_rows);
    options.commandHistory = _settings.watchCommands;
    start([this, options = std::move(options)] { return _core->openTelnet(_id, options); });
}

void TerminalSession::openSerial(const std::function<wire::SerialOpenOptions(int, int, bool)> &build)
{
    wire::SerialOpenOptions options = build(_cols, _rows, _settings.watchCommands);
    start([this, options = std::move(options)] { return _core->openSerial(_id, options); });
}

void TerminalSession::openTmuxPane(uint64_t tmuxId, uint32_t pane)
{
    _tmuxPane = pane;
    start([this, tmuxId, pane] { return _core->openTmuxPane(_id, tmuxId, pane); });
}

void TerminalSession::openShared()
{
    start([this] { return _core->openShared(_id); });
}

void TerminalSession::openRecording(const QString &recordingId)
{
    start([this, recording = recordingId.toStdString()] { return _core->openRecording(_id, recording); });
}

} // namespace terminal
