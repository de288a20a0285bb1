#pragma once

// The client side of the Telnet protocol (RFC 854) without any I/O: it takes the server's bytes and
// gives back the terminal's data and the answers to send, and it turns typed bytes into what goes
// on the wire.
//
// Options are negotiated as RFC 1143 describes, so that no request is answered twice and no two
// peers can loop: a request for the state an option is already in, or the answer to our own
// request, gets no reply. We offer TERMINAL-TYPE (RFC 1091), NAWS (RFC 1073), BINARY (RFC 856)
// and SUPPRESS-GO-AHEAD (RFC 858), and let the server ECHO (RFC 857), SUPPRESS-GO-AHEAD and send
// BINARY; every other option is refused with WONT or DONT.
//
// IAC (0xFF) is doubled in data we send and un-doubled in data we receive. A subnegotiation is
// kept to a bounded size; one that overflows, or that an IAC other than IAC IAC or IAC SE cuts
// short, is dropped. Outside binary mode a CR goes out as CR NUL unless LF follows, and a received
// CR NUL reads as CR (RFC 854, "The NVT printer and keyboard").

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvik::telnet {

namespace code {
inline constexpr uint8_t se = 240;
inline constexpr uint8_t nop = 241;
inline constexpr uint8_t sb = 250;
inline constexpr uint8_t will = 251;
inline constexpr uint8_t wont = 252;
inline constexpr uint8_t doo = 253;
inline constexpr uint8_t dont = 254;
inline constexpr uint8_t iac = 255;
} // namespace code

namespace option {
inline constexpr uint8_t binary = 0;
inline constexpr uint8_t echo = 1;
inline constexpr uint8_t suppressGoAhead = 3;
inline constexpr uint8_t terminalType = 24;
inline constexpr uint8_t naws = 31;
} // namespace option

class TelnetProtocol final {
public:
    // The longest subnegotiation kept; longer ones are dropped whole.
    static constexpr size_t maxSubnegotiation = 512;

    TelnetProtocol(std::string terminalType, uint16_t cols, uint16_t rows);

    // The requests we open with: to send TERMINAL-TYPE, window sizes and binary data, and to have
    // the server suppress go-ahead and echo.
    std::string opening();

    struct Received {
        std::string data;    // for the terminal
        std::string answers; // for the server, in order
    };
    // Takes the next piece of the server's stream; a command or subnegotiation cut between two
    // pieces is completed by the next one.
    Received receive(std::string_view bytes);

    // What to send for the bytes typed on the terminal.
    std::string encodeInput(std::string_view bytes) const;

    // The new window size, to send now when NAWS is on (else empty; it goes out once it is).
    std::string resize(uint16_t cols, uint16_t rows);

    // Whether typed text should show locally: the server said it will not echo (RFC 857). A
    // server that never speaks of echoing gets no local echo, as many echo without saying so.
    bool echoLocally() const { return _echoRefused && !_remote[option::echo].on; }
    bool localOn(uint8_t opt) const { return _local[opt].on; }
    bool remoteOn(uint8_t opt) const { return _remote[opt].on; }

private:
    // One side of one option (RFC 1143's "us" or "him"); `asked` marks a request of ours that
    // awaits its answer.
    struct Side {
        bool on = false;
        bool asked = false;
    };
    enum class State { Data, Iac, Verb, SbData, SbIac, SbDrop, SbDropIac };

    static bool weOffer(uint8_t opt);
    static bool weAccept(uint8_t opt);
    void onVerb(uint8_t verb, uint8_t opt, std::string &answers);
    void onSubnegotiation(std::string &answers);
    void localTurnedOn(uint8_t opt, std::string &answers);
    std::string nawsMessage() const;
    void putData(uint8_t byte, std::string &data);

    std::string _terminalType;
    uint16_t _cols;
    uint16_t _rows;
    std::array<Side, 256> _local{};  // what we do
    std::array<Side, 256> _remote{}; // what the server does
    State _state = State::Data;
    uint8_t _verb = 0;
    std::string _sb;
    bool _afterCr = false;
    bool _echoRefused = false;
};

} // namespace zelvik::telnet
