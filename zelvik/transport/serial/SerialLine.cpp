#include "zelvik/transport/serial/SerialLine.h"

#include "zelvik/transport/ConnectError.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace zelvik::serial {

using transport::ConnectError;

namespace {

struct Rate {
    uint32_t baud;
    speed_t code;
};

// Every rate termios names on Linux.
constexpr Rate kRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

std::optional<speed_t> speedCode(uint32_t baud)
{
    for (const Rate &rate : kRates)
        if (rate.baud == baud) return rate.code;
    return std::nullopt;
}

uint32_t baudOf(speed_t code)
{
    for (const Rate &rate : kRates)
        if (rate.code == code) return rate.baud;
    return 0;
}

int systemOpen(const char *path, int flags) { return ::open(path, flags); }

} // namespace

const std::vector<uint32_t> &supportedBaudRates()
{
    static const std::vector<uint32_t> rates = [] {
        std::vector<uint32_t> out;
        for (const Rate &rate : kRates) out.push_back(rate.baud);
        return out;
    }();
    return rates;
}

std::vector<uint32_t> offeredBaudRates()
{
    return {300,    600,    1200,   2400,   4800,    9600,    19200,   38400,  57600,
            115200, 230400, 460800, 921600, 1000000, 1500000, 2000000, 3000000};
}

std::optional<Parity> parityNamed(const std::string &name)
{
    if (name == "none") return Parity::None;
    if (name == "odd") return Parity::Odd;
    if (name == "even") return Parity::Even;
    return std::nullopt;
}

std::optional<FlowControl> flowNamed(const std::string &name)
{
    if (name == "none") return FlowControl::None;
    if (name == "software") return FlowControl::Software;
    if (name == "hardware") return FlowControl::Hardware;
    return std::nullopt;
}

SerialLine::SerialLine(const std::string &path, OpenFn openFn) : _path(path)
{
    if (path.empty()) throw ConnectError("No serial port is chosen for this server.");
    const int fd = (openFn ? openFn : systemOpen)(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            throw ConnectError("The serial port " + path +
                               " is not there. Plug in the adapter, or choose another port.");
        case EACCES:
        case EPERM:
            throw ConnectError("You may not use the serial port " + path +
                               ". Add your user to the dialout group (sudo usermod -aG dialout $USER), then log "
                               "out and in again.");
        case EBUSY:
            throw ConnectError("The serial port " + path + " is in use by another program or session.");
        default:
            throw ConnectError("Cannot open the serial port " + path + ": " + std::strerror(error));
        }
    }
    _fd = fd;
    // Advisory lock first (seen by every program that locks, root's too), then the terminal's own
    // exclusive mode, which refuses further opens by programs that do not lock.
    if (flock(_fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(_fd);
        _fd = -1;
        throw ConnectError("The serial port " + path + " is in use by another program or session.");
    }
    if (!isatty(_fd)) {
        ::close(_fd);
        _fd = -1;
        throw ConnectError(path + " is not a serial port.");
    }
    ioctl(_fd, TIOCEXCL);
}

SerialLine::~SerialLine()
{
    if (_fd < 0) return;
    ioctl(_fd, TIOCNXCL);
    ::close(_fd); // also lets go of the lock
}

void SerialLine::apply(const LineSettings &settings)
{
    const auto speed = speedCode(settings.baudRate);
    if (!speed) {
        throw ConnectError("The line speed " + std::to_string(settings.baudRate) +
                           " baud is not supported here. Choose one of the usual rates, such as 9600 or 115200.");
    }
    if (settings.dataBits < 5 || settings.dataBits > 8) {
        throw ConnectError("Serial lines carry 5 to 8 data bits, not " + std::to_string(settings.dataBits) + ".");
    }
    if (settings.stopBits != 1 && settings.stopBits != 2) {
        throw ConnectError("Serial lines have 1 or 2 stop bits, not " + std::to_string(settings.stopBits) + ".");
    }
    termios t{};
    if (tcgetattr(_fd, &t) != 0) {
        throw ConnectError("Cannot read the settings of " + _path + ": " + std::strerror(errno));
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= sizes[settings.dataBits - 5];
    if (settings.parity != Parity::None) t.c_cflag |= PARENB;
    if (settings.parity == Parity::Odd) t.c_cflag |= PARODD;
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (settings.flow == FlowControl::Hardware) t.c_cflag |= CRTSCTS;
    if (settings.flow == FlowControl::Software) t.c_iflag |= IXON | IXOFF;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, *speed);
    cfsetospeed(&t, *speed);
    if (tcsetattr(_fd, TCSANOW, &t) != 0) {
        throw ConnectError("The serial port " + _path + " refused its settings: " + std::strerror(errno));
    }
    // tcsetattr succeeds when any one change took; a device that cannot run at the rate keeps
    // its old one.
    termios back{};
    if (tcgetattr(_fd, &back) == 0 && cfgetospeed(&back) != *speed) {
        throw ConnectError("The serial port " + _path + " cannot run at " + std::to_string(settings.baudRate) +
                           " baud.");
    }
}

LineSettings SerialLine::current() const
{
    termios t{};
    LineSettings out;
    if (tcgetattr(_fd, &t) != 0) return out;
    out.baudRate = baudOf(cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
    case CS5:
        out.dataBits = 5;
        break;
    case CS6:
        out.dataBits = 6;
        break;
    case CS7:
        out.dataBits = 7;
        break;
    default:
        out.dataBits = 8;
        break;
    }
    out.parity = (t.c_cflag & PARENB) == 0 ? Parity::None : (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
    out.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    out.flow = (t.c_cflag & CRTSCTS) ? FlowControl::Hardware
        : (t.c_iflag & IXON)         ? FlowControl::Software
                                     : FlowControl::None;
    return out;
}

} // namespace zelvik::serial
