#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvik::term {

// Parameters of a control sequence (ECMA-48 5.4.2), with xterm's colon sub-parameters
// (ITU T.416 form, used by SGR 38/48/58 and 4).
struct CsiParams {
    static constexpr int kMax = 32;
    static constexpr int32_t kAbsent = -1;
    static constexpr int32_t kMaxValue = 65535;

    int32_t values[kMax];
    uint32_t subMask = 0; // bit i: parameter i followed a colon
    int count = 0;

    // Parameter i, or `fallback` when it is absent or zero (the ECMA-48 default rule).
    int32_t get(int i, int32_t fallback) const { return i < count && values[i] > 0 ? values[i] : fallback; }
    // Parameter i as given; absent reads as 0.
    int32_t raw(int i) const { return i < count && values[i] >= 0 ? values[i] : 0; }
    bool isSub(int i) const { return i < count && (subMask >> i) & 1u; }
};

// Private marker and intermediate bytes of a sequence, packed so that dispatch can switch on
// them: the private marker ('?', '>', '<', '=') in the low byte, then up to two intermediates.
struct Intermediates {
    uint32_t packed = 0;
    int count = 0;
    bool overflow = false;

    uint8_t prefix() const { return static_cast<uint8_t>(packed & 0xFF); }
    uint8_t first() const { return static_cast<uint8_t>((packed >> 8) & 0xFF); }
};

// What the parser calls. The parser knows only the syntax of ECMA-48 and DEC sequences; the
// executor gives them meaning. Calls never throw.
class ParserExecutor {
public:
    virtual ~ParserExecutor() = default;
    // A run of printable ASCII (0x20-0x7E) in the ground state.
    virtual void printAscii(const char *text, size_t length) = 0;
    // One decoded character outside ASCII (U+FFFD for malformed UTF-8).
    virtual void printCodepoint(uint32_t cp) = 0;
    // A run of characters outside ASCII, decoded in one go.
    virtual void printCodepoints(const uint32_t *cps, size_t count)
    {
        for (size_t i = 0; i < count; ++i) printCodepoint(cps[i]);
    }
    // A C0 control (other than ESC, CAN, SUB, which the parser handles itself).
    virtual void execute(uint8_t control) = 0;
    virtual void escDispatch(const Intermediates &inter, uint8_t final) = 0;
    virtual void csiDispatch(const CsiParams &params, const Intermediates &inter, uint8_t final) = 0;
    // The payload of an operating system command; `belTerminated` tells how it ended, so that
    // replies can end the same way.
    virtual void oscDispatch(std::string_view payload, bool belTerminated) = 0;
    virtual void dcsDispatch(const CsiParams &params, const Intermediates &inter, uint8_t final,
                             std::string_view payload) = 0;
};

} // namespace zelvik::term
