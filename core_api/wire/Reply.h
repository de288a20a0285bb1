#pragma once

#include "core_api/wire/Codec.h"

#include <cstdint>
#include <string>

namespace wire {

// The first byte of every reply and stream event.
enum class ReplyAction : uint8_t {
    Success = 0,
    Error = 1,
    StreamClosed = 2,
    Panic = 3,
};

// The error object some operations fail with; it encodes exactly like a String.
struct CoreErrorRecord {
    std::string message;
    QV_WIRE_FIELDS(message)
};

} // namespace wire
