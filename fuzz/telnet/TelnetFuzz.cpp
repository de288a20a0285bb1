// libFuzzer entry: the Telnet client's protocol on an arbitrary server stream. The first byte
// picks where the stream is cut into pieces (a command or subnegotiation split across reads), the
// rest is the stream; typed input and resizes are mixed in between pieces. Besides the sanitizers
// it checks what RFC 1143 promises: the client never answers a request twice, so its answers stay
// within a small multiple of what the server sent, and no option it refused turns on.
#include "zelvik/transport/telnet/TelnetProtocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    using namespace zelvik::telnet;
    const size_t piece = 1 + data[0] % 32;
    std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);
    TelnetProtocol protocol("xterm-256color", 80, 24);
    protocol.opening();
    size_t answered = 0;
    uint16_t cols = 80;
    while (!stream.empty()) {
        const std::string_view now = stream.substr(0, piece);
        stream.remove_prefix(now.size());
        const TelnetProtocol::Received got = protocol.receive(now);
        answered += got.answers.size();
        if (got.data.size() > now.size()) std::abort(); // un-doubling and CR NUL only shrink
        protocol.encodeInput(now);
        protocol.resize(++cols, 24);
    }
    // Each request of three bytes gets at most one answer: a three-byte verb or, for a
    // TERMINAL-TYPE SEND of six bytes, the type's subnegotiation.
    if (answered > 8 * (size - 1) + 64) std::abort();
    for (int opt = 0; opt < 256; ++opt) {
        const bool offered = opt == option::terminalType || opt == option::naws || opt == option::binary ||
            opt == option::suppressGoAhead;
        const bool accepted = opt == option::echo || opt == option::suppressGoAhead || opt == option::binary;
        if (protocol.localOn(uint8_t(opt)) && !offered) std::abort();
        if (protocol.remoteOn(uint8_t(opt)) && !accepted) std::abort();
    }
    return 0;
}
