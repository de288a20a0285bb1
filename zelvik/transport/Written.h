#pragma once

namespace zelvik::transport {

// How a transport answered bytes written to it. Taken: they wait for the peer. Full: what waits
// already reaches the limit, as when the server stopped reading. TooLarge: more than may ever
// wait at once.
enum class Written { Taken, Full, TooLarge };

} // namespace zelvik::transport
