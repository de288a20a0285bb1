#pragma once

#include "zelvik/terminal/ParserExecutor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvik::term {

// The DEC/ANSI state machine of ECMA-48 and the VT500 series: ground, escape, control
// sequence, device control string, operating system command and the ignored SOS/PM/APC
// strings, with UTF-8 decoding in the ground state. Printable ASCII runs are found before
// the state switch and handed over in one call. The parser allocates only when a string
// grows; string payloads are capped so that no input makes it grow without bound.
class Parser final {
public:
    static constexpr size_t kMaxOscBytes = 4u << 20;
    static constexpr size_t kMaxDcsBytes = 64u << 10;

    explicit Parser(ParserExecutor &executor) : _exec(&executor) { }
    // A copy is in the same state; its owner rebinds it to its own executor.
    Parser(const Parser &) = default;
    Parser &operator=(const Parser &) = delete;
    void rebind(ParserExecutor &executor) { _exec = &executor; }

    void feed(const uint8_t *data, size_t length);
    void reset();
    size_t bufferedBytes() const { return _string.capacity(); }

private:
    enum class State : uint8_t {
        Ground,
        Escape,
        EscapeIntermediate,
        CsiEntry,
        CsiParam,
        CsiIntermediate,
        CsiIgnore,
        DcsEntry,
        DcsParam,
        DcsIntermediate,
        DcsPassthrough,
        DcsIgnore,
        OscString,
        IgnoredString,
    };

    void byteInGround(uint8_t b);
    void decodeUtf8(uint8_t b);
    size_t decodeWhole(const uint8_t *p, size_t n);
    size_t fastCsi(const uint8_t *p, size_t n);
    void anywhere(uint8_t b, bool &handled);
    void clearSequence();
    void collect(uint8_t b);
    void param(uint8_t b);
    void finishParam();
    void stringByte(uint8_t b);
    void endString(bool bel);

    ParserExecutor *_exec;
    State _state = State::Ground;
    CsiParams _params{};
    Intermediates _inter{};
    int32_t _current = CsiParams::kAbsent;
    bool _nextIsSub = false;
    bool _paramStarted = false;
    uint8_t _dcsFinal = 0;
    bool _stringEsc = false; // ESC seen inside a string: ST if '\' follows
    bool _stringOverflow = false;
    std::string _string;
    // UTF-8 decoder state (RFC 3629).
    uint32_t _cp = 0;
    uint32_t _cpMin = 0;
    int _need = 0;
};

} // namespace zelvik::term
