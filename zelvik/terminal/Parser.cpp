#include "zelvik/terminal/Parser.h"

#include <algorithm>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvik::term {

namespace {

constexpr uint8_t kBel = 0x07;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kDel = 0x7F;
constexpr uint32_t kReplacement = 0xFFFD;

bool isPrintableAscii(uint8_t b) { return b >= 0x20 && b < 0x7F; }

// End of the run of printable ASCII that starts at `from`; sixteen bytes at a time where the
// processor allows.
size_t printableEnd(const uint8_t *data, size_t from, size_t length)
{
    size_t j = from;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i above = _mm_set1_epi8(0x7F);
    while (j + 16 <= length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + j));
        // Signed compares: bytes from 0x80 up read as negative and so fail the first test.
        const __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ok));
        if (mask != 0xFFFFu) return j + static_cast<size_t>(__builtin_ctz(~mask));
        j += 16;
    }
#endif
    while (j < length && isPrintableAscii(data[j])) ++j;
    return j;
}

} // namespace

void Parser::reset()
{
    _state = State::Ground;
    _need = 0;
    _stringEsc = false;
    clearSequence();
    _string.clear();
    _string.shrink_to_fit();
}

void Parser::clearSequence()
{
    _params.count = 0;
    _params.subMask = 0;
    _inter = Intermediates{};
    _current = CsiParams::kAbsent;
    _nextIsSub = false;
    _paramStarted = false;
}

void Parser::feed(const uint8_t *data, size_t length)
{
    size_t i = 0;
    while (i < length) {
        if (_state == State::Ground && _need == 0) {
            const size_t j = printableEnd(data, i, length);
            if (j > i) {
                _exec->printAscii(reinterpret_cast<const char *>(data + i), j - i);
                i = j;
                continue;
            }
            const uint8_t b = data[i];
            if (b >= 0xC2 && b <= 0xF4) {
                const size_t used = decodeWhole(data + i, length - i);
                if (used) {
                    i += used;
                    continue;
                }
            } else if (b == kEsc && i + 1 < length && data[i + 1] == '[') {
                const size_t used = fastCsi(data + i + 2, length - i - 2);
                if (used) {
                    i += 2 + used;
                    continue;
                }
            }
            byteInGround(data[i++]);
            continue;
        }
        if (_state == State::OscString || _state == State::DcsPassthrough) {
            // Collect plain string bytes in bulk; controls go through the state switch.
            size_t j = i;
            while (j < length && data[j] >= 0x20 && !_stringEsc) ++j;
            if (j > i) {
                const size_t cap = _state == State::OscString ? kMaxOscBytes : kMaxDcsBytes;
                const size_t room = cap > _string.size() ? cap - _string.size() : 0;
                const size_t take = std::min(room, j - i);
                _string.append(reinterpret_cast<const char *>(data + i), take);
                if (take < j - i) _stringOverflow = true;
                i = j;
                continue;
            }
        }
        const uint8_t b = data[i++];
        if (_state == State::Ground) {
            byteInGround(b);
            continue;
        }
        bool handled = false;
        anywhere(b, handled);
        if (handled) continue;
        switch (_state) {
        case State::Ground:
            byteInGround(b);
            break;
        case State::Escape:
        case State::EscapeIntermediate:
            if (b < 0x20) {
                _exec->execute(b);
            } else if (b < 0x30) {
                collect(b);
                _state = State::EscapeIntermediate;
            } else if (b < 0x7F) {
                if (_state == State::Escape && b == '[') {
                    clearSequence();
                    _state = State::CsiEntry;
                } else if (_state == State::Escape && b == ']') {
                    _string.clear();
                    _stringOverflow = false;
                    _state = State::OscString;
                } else if (_state == State::Escape && b == 'P') {
                    clearSequence();
                    _state = State::DcsEntry;
                } else if (_state == State::Escape && (b == 'X' || b == '^' || b == '_')) {
                    _state = State::IgnoredString;
                } else {
                    if (!_inter.overflow) _exec->escDispatch(_inter, b);
                    _state = State::Ground;
                }
            }
            break;
        case State::CsiEntry:
        case State::CsiParam:
        case State::DcsEntry:
        case State::DcsParam: {
            const bool dcs = _state == State::DcsEntry || _state == State::DcsParam;
            if (b < 0x20) {
                if (!dcs) _exec->execute(b);
            } else if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
                param(b);
                _state = dcs ? State::DcsParam : State::CsiParam;
            } else if (b >= 0x3C && b <= 0x3F) {
                if (_state == State::CsiEntry || _state == State::DcsEntry) {
                    _inter.packed = b;
                    _state = dcs ? State::DcsParam : State::CsiParam;
                } else {
                    _state = dcs ? State::DcsIgnore : State::CsiIgnore;
                }
            } else if (b < 0x30) {
                if (_paramStarted) finishParam();
                collect(b);
                _state = dcs ? State::DcsIntermediate : State::CsiIntermediate;
            } else if (b < 0x7F) {
                if (_paramStarted) finishParam();
                if (dcs) {
                    _dcsFinal = b;
                    _string.clear();
                    _stringOverflow = false;
                    _state = State::DcsPassthrough;
                } else {
                    if (!_inter.overflow) _exec->csiDispatch(_params, _inter, b);
                    _state = State::Ground;
                }
            }
            break;
        }
        case State::CsiIntermediate:
        case State::DcsIntermediate: {
            const bool dcs = _state == State::DcsIntermediate;
            if (b < 0x20) {
                if (!dcs) _exec->execute(b);
            } else if (b < 0x30) {
                collect(b);
            } else if (b < 0x40) {
                _state = dcs ? State::DcsIgnore : State::CsiIgnore;
            } else if (b < 0x7F) {
                if (dcs) {
                    _dcsFinal = b;
                    _string.clear();
                    _stringOverflow = false;
                    _state = State::DcsPassthrough;
                } else {
                    if (!_inter.overflow) _exec->csiDispatch(_params, _inter, b);
                    _state = State::Ground;
                }
            }
            break;
        }
        case State::CsiIgnore:
            if (b < 0x20) _exec->execute(b);
            else if (b >= 0x40 && b < 0x7F) _state = State::Ground;
            break;
        case State::DcsIgnore:
        case State::IgnoredString:
            break; // until ST (handled in anywhere)
        case State::OscString:
        case State::DcsPassthrough:
            stringByte(b);
            break;
        }
    }
}

void Parser::anywhere(uint8_t b, bool &handled)
{
    const bool inString = _state == State::OscString || _state == State::DcsPassthrough || _state == State::DcsIgnore ||
        _state == State::IgnoredString;
    if (inString && _stringEsc) {
        _stringEsc = false;
        handled = true;
        if (b == '\\') {
            endString(false);
            _state = State::Ground;
            return;
        }
        // ESC followed by anything else ends the string and starts an escape sequence.
        endString(false);
        _state = State::Escape;
        clearSequence();
        handled = false;
        return;
    }
    if (b == kCan || b == kSub) {
        _state = State::Ground;
        _string.clear();
        handled = true;
        return;
    }
    if (b == kEsc) {
        if (inString) {
            _stringEsc = true;
        } else {
            _state = State::Escape;
            clearSequence();
        }
        handled = true;
        return;
    }
    if (b == kBel && _state == State::OscString) {
        endString(true);
        _state = State::Ground;
        handled = true;
        return;
    }
    if (b == kDel && _state != State::OscString && _state != State::DcsPassthrough) handled = true;
}

void Parser::stringByte(uint8_t b)
{
    if (b < 0x20) return; // C0 controls inside strings are ignored (xterm)
    const size_t cap = _state == State::OscString ? kMaxOscBytes : kMaxDcsBytes;
    if (_string.size() < cap) _string.push_back(static_cast<char>(b));
    else _stringOverflow = true;
}

void Parser::endString(bool bel)
{
    if (_state == State::OscString && !_stringOverflow) _exec->oscDispatch(_string, bel);
    else if (_state == State::DcsPassthrough && !_stringOverflow && !_inter.overflow)
        _exec->dcsDispatch(_params, _inter, _dcsFinal, _string);
    _string.clear();
    if (_string.capacity() > 4096) _string.shrink_to_fit();
}

void Parser::byteInGround(uint8_t b)
{
    if (_need > 0 || b >= 0x80) {
        decodeUtf8(b);
        return;
    }
    if (isPrintableAscii(b)) {
        const char c = static_cast<char>(b);
        _exec->printAscii(&c, 1);
    } else if (b == kEsc) {
        _state = State::Escape;
        clearSequence();
    } else if (b == kCan || b == kSub || b == kDel) {
        // nothing to cancel in the ground state
    } else {
        _exec->execute(b);
    }
}

size_t Parser::decodeWhole(const uint8_t *p, size_t n)
{
    // Decodes complete, well-formed UTF-8 sequences (RFC 3629) while they follow one another
    // and hands them over in batches; anything else is left to the byte-wise decoder.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    uint32_t cps[256];
    size_t count = 0;
    size_t at = 0;
    while (at < n) {
        const uint8_t b0 = p[at];
        if (b0 < 0xC2 || b0 > 0xF4) break;
        const size_t len = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
        if (n - at < len) break; // the rest arrives later: the byte-wise decoder keeps the state
        uint32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            ok = ok && (p[at + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[at + k] & 0x3F);
        }
        if (!ok || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) break;
        cps[count++] = cp;
        at += len;
        if (count == std::size(cps)) {
            _exec->printCodepoints(cps, count);
            count = 0;
        }
    }
    if (count) _exec->printCodepoints(cps, count);
    return at;
}

size_t Parser::fastCsi(const uint8_t *p, size_t n)
{
    // The common shape of a control sequence, read in one pass: an optional private marker,
    // parameters, at most two intermediates and the final byte. Anything else (a control
    // inside, the end of the buffer) leaves it to the state machine, which starts afresh.
    clearSequence();
    size_t k = 0;
    if (k < n && p[k] >= 0x3C && p[k] <= 0x3F) {
        _inter.packed = p[k];
        ++k;
    }
    for (; k < n; ++k) {
        const uint8_t b = p[k];
        if (b >= '0' && b <= '9') {
            _paramStarted = true;
            const int32_t v = (_current < 0 ? 0 : _current) * 10 + (b - '0');
            _current = v > CsiParams::kMaxValue ? CsiParams::kMaxValue : v;
        } else if (b == ';' || b == ':') {
            param(b);
        } else {
            break;
        }
    }
    while (k < n && p[k] >= 0x20 && p[k] < 0x30 && _inter.count < 2) {
        collect(p[k]);
        ++k;
    }
    if (k >= n || p[k] < 0x40 || p[k] > 0x7E) {
        clearSequence();
        return 0;
    }
    if (_paramStarted) finishParam();
    _exec->csiDispatch(_params, _inter, p[k]);
    return k + 1;
}

void Parser::decodeUtf8(uint8_t b)
{
    if (_need > 0) {
        if ((b & 0xC0) == 0x80) {
            _cp = (_cp << 6) | (b & 0x3F);
            if (--_need == 0) {
                const bool bad = _cp < _cpMin || _cp > 0x10FFFF || (_cp >= 0xD800 && _cp <= 0xDFFF);
                _exec->printCodepoint(bad ? kReplacement : _cp);
            }
            return;
        }
        // A sequence cut short: replace it and read the byte afresh.
        _need = 0;
        _exec->printCodepoint(kReplacement);
        byteInGround(b);
        return;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        _cp = b & 0x1F;
        _need = 1;
        _cpMin = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        _cp = b & 0x0F;
        _need = 2;
        _cpMin = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        _cp = b & 0x07;
        _need = 3;
        _cpMin = 0x10000;
    } else {
        _exec->printCodepoint(kReplacement);
    }
}

void Parser::collect(uint8_t b)
{
    if (_inter.count >= 2) {
        _inter.overflow = true;
        return;
    }
    _inter.packed |= static_cast<uint32_t>(b) << (8 * (1 + _inter.count));
    ++_inter.count;
}

void Parser::param(uint8_t b)
{
    _paramStarted = true;
    if (b >= '0' && b <= '9') {
        const int32_t v = (_current < 0 ? 0 : _current) * 10 + (b - '0');
        _current = v > CsiParams::kMaxValue ? CsiParams::kMaxValue : v;
        return;
    }
    finishParam();
    _nextIsSub = b == ':';
}

void Parser::finishParam()
{
    if (_params.count < CsiParams::kMax) {
        _params.values[_params.count] = _current;
        if (_nextIsSub) _params.subMask |= 1u << _params.count;
        ++_params.count;
    }
    _current = CsiParams::kAbsent;
    _nextIsSub = false;
}

} // namespace zelvik::term
