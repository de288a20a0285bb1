#include "zelvik/transport/ssh/ExecChannel.h"

#include <algorithm>
#include <utility>

namespace zelvik::ssh {

using transport::RemoteCommand;
using transport::RemoteCommandDone;

namespace {

constexpr size_t kErrorOutputKept = 8 * 1024;
constexpr size_t kWriteChunk = 32 * 1024;

} // namespace

ExecChannel::ExecChannel(ssh_session session, RemoteCommand command, RemoteCommandDone done)
    : _session(session), _command(std::move(command)), _done(std::move(done)),
      _deadline(Clock::now() + _command.timeout)
{
    _channel = ssh_channel_new(_session);
    if (_channel == nullptr) return;
    // Output arrives through the data callback whichever libssh call reads the connection (the
    // terminal's reads too), so nothing waits in a channel buffer; libssh opens the window again
    // for what the callback took.
    ssh_callbacks_init(&_callbacks);
    _callbacks.userdata = this;
    _callbacks.channel_data_function = &ExecChannel::onData;
    _callbacks.channel_close_function = &ExecChannel::onClose;
    _callbacks.channel_exit_status_function = &ExecChannel::onExitStatus;
    _callbacks.channel_exit_signal_function = &ExecChannel::onExitSignal;
    ssh_set_channel_callbacks(_channel, &_callbacks);
}

ExecChannel::~ExecChannel()
{
    fail("the command was abandoned");
    release();
}

void ExecChannel::release()
{
    if (_channel == nullptr) return;
    // libssh may keep a closed channel until the server confirms; it must not call back into us.
    ssh_remove_channel_callbacks(_channel, &_callbacks);
    if (ssh_channel_is_open(_channel) && ssh_is_connected(_session)) ssh_channel_close(_channel);
    ssh_channel_free(_channel);
    _channel = nullptr;
}

bool ExecChannel::step()
{
    if (_stage == Stage::Done) return true;
    if (_channel == nullptr) {
        fail("could not make a channel");
        return true;
    }
    if (Clock::now() >= _deadline) {
        _result.timedOut = true;
        fail("the command did not finish within " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(_command.timeout).count()) + " s");
        return true;
    }
    if (_command.stop && _command.stop->requested.load()) {
        _result.stopped = true;
        fail("the command was stopped");
        return true;
    }
    if (_stage == Stage::Opening) {
        const int rc = ssh_channel_open_session(_channel);
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            _result.channelRefused = ssh_is_connected(_session) != 0;
            fail(std::string("the server did not open a channel: ") + ssh_get_error(_session));
            return true;
        }
        _stage = Stage::Requesting;
    }
    if (_stage == Stage::Requesting) {
        const int rc = ssh_channel_request_exec(_channel, _command.command.c_str());
        if (rc == SSH_AGAIN) return false;
        if (rc != SSH_OK) {
            fail(std::string("the server refused the command: ") + ssh_get_error(_session));
            return true;
        }
        _stage = Stage::Running;
    }
    return stepRunning();
}

bool ExecChannel::stepRunning()
{
    // A command that ends without reading all its input closes the channel; the rest is dropped.
    while (!_remoteClosed && _inputSent < _command.input.size()) {
        const size_t chunk = std::min(kWriteChunk, _command.input.size() - _inputSent);
        const int n = ssh_channel_write(_channel, _command.input.data() + _inputSent, static_cast<uint32_t>(chunk));
        if (n == SSH_ERROR) {
            if (_remoteClosed) break;
            fail(std::string("sending to the command failed: ") + ssh_get_error(_session));
            return true;
        }
        if (n <= 0) return false; // the server's window is full; it opens again later
        _inputSent += static_cast<size_t>(n);
    }
    if (!_eofSent && !_remoteClosed) {
        if (ssh_channel_send_eof(_channel) == SSH_ERROR && !_remoteClosed) {
            fail(std::string("closing the command's input failed: ") + ssh_get_error(_session));
            return true;
        }
        _eofSent = true;
    }
    if (_result.output.size() > _command.outputLimit) {
        fail("the command printed more than " + std::to_string(_command.outputLimit >> 20) + " MiB");
        return true;
    }
    if (!_remoteClosed) return false;
    finish();
    return true;
}

void ExecChannel::finish()
{
    if (_stage == Stage::Done) return;
    _stage = Stage::Done;
    release();
    if (_done) std::exchange(_done, nullptr)(std::move(_result));
}

void ExecChannel::fail(const std::string &why)
{
    if (_stage == Stage::Done) return;
    // Closing alone does not end a command without a terminal: it runs on until it writes.
    if (_stage == Stage::Running && !_remoteClosed && _command.stop && !_command.stop->signal.empty() &&
        ssh_is_connected(_session))
        ssh_channel_request_send_signal(_channel, _command.stop->signal.c_str());
    _result.error = why;
    finish();
}

int ExecChannel::onData(ssh_session, ssh_channel, void *data, uint32_t length, int isStderr, void *self)
{
    auto *exec = static_cast<ExecChannel *>(self);
    const auto *bytes = static_cast<const char *>(data);
    if (exec->_command.onOutput) {
        // Handed on, not kept: a followed log or a live list runs for hours, so no limit applies.
        exec->_command.onOutput(std::string_view(bytes, length), isStderr != 0);
    } else if (isStderr) {
        std::string &kept = exec->_result.errorOutput;
        if (kept.size() < kErrorOutputKept)
            kept.append(bytes, std::min<size_t>(length, kErrorOutputKept - kept.size()));
    } else if (exec->_result.output.size() <= exec->_command.outputLimit) {
        // One byte past the limit is kept so that the next step sees the overflow.
        exec->_result.output.append(
            bytes, std::min<size_t>(length, exec->_command.outputLimit + 1 - exec->_result.output.size()));
    }
    return static_cast<int>(length);
}

void ExecChannel::onClose(ssh_session, ssh_channel, void *self)
{
    static_cast<ExecChannel *>(self)->_remoteClosed = true;
}

void ExecChannel::onExitStatus(ssh_session, ssh_channel, int status, void *self)
{
    static_cast<ExecChannel *>(self)->_result.exitStatus = status;
}

void ExecChannel::onExitSignal(ssh_session, ssh_channel, const char *signal, int, const char *, const char *,
                               void *self)
{
    static_cast<ExecChannel *>(self)->_result.exitSignal = signal ? signal : "";
}

} // namespace zelvik::ssh
