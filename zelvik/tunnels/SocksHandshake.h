#pragma once

// The opening of a SOCKS client's connection to the dynamic forward's proxy: SOCKS 4 and 4a
// (the protocol's own description and its 4A extension) and SOCKS 5 (RFC 1928) without
// authentication, CONNECT only. It reads what the client sent and says what to answer; names are
// passed on as they came, for the server to resolve. No I/O: the tunnel feeds it bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvik::tunnels {

struct SocksTarget {
    std::string host; // a name, or an address in its numeric text form
    uint16_t port = 0;
};

class SocksHandshake final {
public:
    enum class Status {
        NeedMore, // read more and call again
        Ready,    // target() holds the request; answer with succeeded() or refused()
        Refused,  // send the reply (possibly empty) and close
    };

    // A client that sends more than this before its request is complete is refused.
    static constexpr size_t kMaxRequest = 1024;

    // `received` is everything the client sent so far, from its first byte. Bytes to send now
    // are appended to `reply` (the SOCKS 5 method choice, or a refusal).
    Status read(std::string_view received, std::string &reply);

    // Valid once Ready: where to connect, and how many bytes of `received` the request took
    // (what follows is the client's data for the destination).
    const SocksTarget &target() const { return _target; }
    size_t consumed() const { return _consumed; }

    // The answers to a ready request once the server connected, or could not.
    std::string succeeded() const;
    std::string refused() const;

private:
    enum class Phase { First, Socks5Request, Done };

    Status readSocks4(std::string_view in, std::string &reply);
    Status readSocks5Greeting(std::string_view in, std::string &reply);
    Status readSocks5Request(std::string_view in, std::string &reply);
    Status refuse(std::string &reply, std::string_view answer);

    Phase _phase = Phase::First;
    int _version = 0;
    size_t _greeting = 0; // bytes of the SOCKS 5 method offer
    size_t _consumed = 0;
    SocksTarget _target;
};

} // namespace zelvik::tunnels
