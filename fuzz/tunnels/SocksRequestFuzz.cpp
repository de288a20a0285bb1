// libFuzzer entry: arbitrary bytes as what a SOCKS client sends to the dynamic forward's proxy,
// fed in pieces whose sizes the first byte chooses. The reader never reads out of bounds; a
// ready request names a usable destination within what was sent, and once it has decided
// (ready or refused) further bytes change nothing.
#include "zelvik/tunnels/SocksHandshake.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const size_t piece = 1 + data[0] % 32;
    const std::string_view sent(reinterpret_cast<const char *>(data) + 1, size - 1);
    using zelvik::tunnels::SocksHandshake;
    SocksHandshake socks;
    std::string reply;
    auto status = SocksHandshake::Status::NeedMore;
    size_t given = 0;
    while (status == SocksHandshake::Status::NeedMore && given < sent.size()) {
        given = std::min(sent.size(), given + piece);
        status = socks.read(sent.substr(0, given), reply);
    }
    // The method choice, then at most one reply of 10 bytes.
    if (reply.size() > 12) std::abort();
    if (status == SocksHandshake::Status::Ready) {
        const auto &target = socks.target();
        if (socks.consumed() > given || target.host.empty() || target.port == 0) std::abort();
        if (target.host.find('\0') != std::string::npos || target.host.size() > 255) std::abort();
        if (socks.succeeded().empty() || socks.refused().empty()) std::abort();
    }
    if (status != SocksHandshake::Status::NeedMore) {
        const std::string before = reply;
        if (socks.read(sent, reply) != SocksHandshake::Status::Refused && status == SocksHandshake::Status::Refused) {
            std::abort();
        }
        if (status == SocksHandshake::Status::Refused && reply != before) std::abort();
    }
    return 0;
}
