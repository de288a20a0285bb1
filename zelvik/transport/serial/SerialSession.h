#pragma once

// A terminal session on a serial line of this machine (SerialLine). Typed carriage returns go out
// as the line ending the host asks for; with local echo on, what is typed also shows on the
// terminal, since a serial device rarely echoes. The device going away (an adapter unplugged)
// ends the session with an error; close() ends it cleanly.

#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/Transport.h"
#include "zelvik/transport/serial/SerialLine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace zelvik::transport {
class SessionListener;
struct SessionEnd;
} // namespace zelvik::transport

namespace zelvik::serial {

enum class LineEnding { Cr, Lf, CrLf };
std::optional<LineEnding> lineEndingNamed(const std::string &name);

struct SerialConfig {
    std::string path;
    LineSettings line;
    LineEnding lineEnding = LineEnding::Cr;
    bool localEcho = false;
    std::optional<std::string> charset;
    SerialLine::OpenFn openFn = nullptr; // tests' seam for open(2)
};

class SerialSession final : public transport::Transport {
public:
    SerialSession(SerialConfig config, transport::SessionListener &listener);
    ~SerialSession() override;

    void start() override;
    transport::Written write(std::string_view bytes) override;
    // A serial line has no window size to tell.
    void resize(uint16_t cols, uint16_t rows) override { }
    void close() override;

private:
    void run();
    transport::SessionEnd pump(SerialLine &line);

    SerialConfig _config;
    transport::SessionListener &_listener;
    transport::SessionInbox _inbox;
    std::thread _thread;
};

} // namespace zelvik::serial
