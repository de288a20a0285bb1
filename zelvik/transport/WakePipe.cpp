#include "zelvik/transport/WakePipe.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zelvik::transport {

WakePipe::WakePipe() : _fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (_fd < 0) {
        throw std::runtime_error(std::string("cannot create an event descriptor: ") + std::strerror(errno));
    }
}

WakePipe::~WakePipe() { ::close(_fd); }

void WakePipe::signal()
{
    const uint64_t one = 1;
    // A full counter (EAGAIN) still leaves the descriptor readable, which is all a wake needs.
    [[maybe_unused]] auto n = ::write(_fd, &one, sizeof one);
}

void WakePipe::drain()
{
    uint64_t value = 0;
    [[maybe_unused]] auto n = ::read(_fd, &value, sizeof value);
}

} // namespace zelvik::transport
