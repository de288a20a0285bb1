#pragma once

// The title of the `notice` event a terminal stream carries when the core refused bytes written
// to the session (the server stopped reading, or a paste was larger than may wait at once). The
// write operations answer nothing, so the stream is where the app hears it; both sides read the
// title from here, so that the app tells this notice from one a program raised.

#include <string_view>

namespace wire {

inline constexpr std::string_view kInputRefusedTitle = "Input not sent";

} // namespace wire
