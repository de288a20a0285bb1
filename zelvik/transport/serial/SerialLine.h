#pragma once

// One serial device held open for a session: opened without becoming the controlling terminal,
// close-on-exec and non-blocking, locked against a second user (flock(2) and TIOCEXCL), and set to
// raw mode with the line settings asked for (termios(3)). Failures are ConnectErrors whose text
// tells the user what to do.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvik::serial {

enum class Parity { None, Odd, Even };
enum class FlowControl { None, Software, Hardware };

struct LineSettings {
    uint32_t baudRate = 115200;
    uint8_t dataBits = 8; // 5 to 8
    Parity parity = Parity::None;
    uint8_t stopBits = 1; // 1 or 2
    FlowControl flow = FlowControl::None;

    bool operator==(const LineSettings &) const = default;
};

// The rates this system sets by name (termios' B constants), in ascending order.
const std::vector<uint32_t> &supportedBaudRates();
// The rates offered for a new host: the usual ones of serial consoles and adapters.
std::vector<uint32_t> offeredBaudRates();

// Parses the wire names ("none", "odd", "even"; "none", "software", "hardware"); unknown names
// give nothing.
std::optional<Parity> parityNamed(const std::string &name);
std::optional<FlowControl> flowNamed(const std::string &name);

class SerialLine final {
public:
    // Seam for tests: the open(2) call, so that a refusal a root test process never meets
    // (EACCES) can be shown.
    using OpenFn = int (*)(const char *path, int flags);

    // Opens and locks `path`; throws ConnectError for a missing, forbidden or busy device.
    explicit SerialLine(const std::string &path, OpenFn openFn = nullptr);
    ~SerialLine();
    SerialLine(const SerialLine &) = delete;
    SerialLine &operator=(const SerialLine &) = delete;

    // Sets raw mode and `settings`; throws ConnectError for a rate or a setting the system or the
    // device does not take. Works while bytes flow.
    void apply(const LineSettings &settings);
    // The settings the device reports now.
    LineSettings current() const;

    int fd() const { return _fd; }
    const std::string &path() const { return _path; }

private:
    std::string _path;
    int _fd = -1;
};

} // namespace zelvik::serial
