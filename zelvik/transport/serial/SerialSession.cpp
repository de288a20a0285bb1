#include "zelvik/transport/serial/SerialSession.h"

#include "zelvik/transport/CharsetCodec.h"
#include "zelvik/transport/ConnectError.h"
#include "zelvik/transport/SessionListener.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace zelvik::serial {

using transport::ConnectError;
using transport::SessionCancelled;
using transport::SessionEnd;
using transport::SessionListener;

namespace {

constexpr size_t kReadBytes = 16 * 1024;
// What the loop takes from its inbox at a time for the device.
constexpr size_t kHandOnBytes = 16 * 1024;

std::string withLineEnding(std::string_view typed, LineEnding ending)
{
    std::string out;
    out.reserve(typed.size());
    for (char c : typed) {
        if (c != '\r') {
            out.push_back(c);
            continue;
        }
        switch (ending) {
        case LineEnding::Cr:
            out.push_back('\r');
            break;
        case LineEnding::Lf:
            out.push_back('\n');
            break;
        case LineEnding::CrLf:
            out += "\r\n";
            break;
        }
    }
    return out;
}

// What local echo shows: the typed text, with Enter moving to a new line.
std::string echoOf(std::string_view typed)
{
    std::string out;
    for (char c : typed) {
        if (c == '\r') out += "\r\n";
        else out.push_back(c);
    }
    return out;
}

} // namespace

std::optional<LineEnding> lineEndingNamed(const std::string &name)
{
    if (name == "cr") return LineEnding::Cr;
    if (name == "lf") return LineEnding::Lf;
    if (name == "crlf") return LineEnding::CrLf;
    return std::nullopt;
}

SerialSession::SerialSession(SerialConfig config, SessionListener &listener)
    : _config(std::move(config)), _listener(listener)
{ }

SerialSession::~SerialSession()
{
    close();
    if (_thread.joinable()) _thread.join();
}

void SerialSession::start()
{
    if (_thread.joinable()) return;
    _thread = std::thread([this] { run(); });
}

transport::Written SerialSession::write(std::string_view bytes) { return _inbox.pushWrite(bytes); }

void SerialSession::close() { _inbox.requestClose(); }

void SerialSession::run()
{
    SessionEnd end;
    try {
        if (_inbox.closeRequested()) throw SessionCancelled{};
        _listener.onStage("Opening " + _config.path);
        SerialLine line(_config.path, _config.openFn);
        line.apply(_config.line);
        end = pump(line);
    } catch (const SessionCancelled &) {
        end = SessionEnd{};
    } catch (const ConnectError &error) {
        end = SessionEnd{error.what(), std::nullopt};
    } catch (const std::exception &error) {
        end = SessionEnd{std::string("The session failed: ") + error.what(), std::nullopt};
    }
    _listener.onClosed(end);
}

SessionEnd SerialSession::pump(SerialLine &line)
{
    transport::CharsetCodec codec(_config.charset);
    const int fd = line.fd();
    _listener.onConnected();
    std::string toDevice;
    std::vector<char> buffer(kReadBytes);
    auto gone = [&](int error) {
        return ConnectError("The serial port " + _config.path + " went away" +
                            (error ? std::string(": ") + std::strerror(error) : std::string()) +
                            ". Check the adapter and its cable.");
    };
    while (true) {
        if (_inbox.closeRequested()) return SessionEnd{};
        _inbox.takeSize(); // nothing to tell a serial device
        // A piece at a time from the inbox, so that what the device does not take waits there,
        // under its limit.
        while (true) {
            if (toDevice.size() < kHandOnBytes) {
                if (std::string typed = _inbox.takeWrites(kHandOnBytes - toDevice.size()); !typed.empty()) {
                    if (_config.localEcho) _listener.onOutput(echoOf(typed));
                    toDevice += codec.encode(withLineEnding(typed, _config.lineEnding));
                }
            }
            if (toDevice.empty()) break;
            const ssize_t n = ::write(fd, toDevice.data(), toDevice.size());
            if (n > 0) {
                toDevice.erase(0, size_t(n));
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                break;
            } else {
                throw gone(n < 0 ? errno : 0);
            }
        }

        pollfd fds[2] = {
            {fd, short(POLLIN | (toDevice.empty() ? 0 : POLLOUT)), 0},
            {_inbox.waker().fd(), POLLIN, 0},
        };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            throw ConnectError(std::string("Serial: ") + std::strerror(errno));
        if (fds[1].revents) _inbox.waker().drain();
        if (fds[0].revents & POLLNVAL) throw gone(0);
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                const std::string text = codec.decode(std::string_view(buffer.data(), size_t(n)));
                if (!text.empty()) _listener.onOutput(text);
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                // End of file or EIO: the device (or the far end of a pseudo-terminal) is gone.
                if (_inbox.closeRequested()) return SessionEnd{};
                throw gone(n < 0 ? errno : 0);
            }
        }
    }
}

} // namespace zelvik::serial
