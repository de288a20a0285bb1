#pragma once

// Small helpers for the binding tests: hex text to bytes, and the bytes that an operation's
// arguments or a value encode to.

#include "core_api/wire/Codec.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace bindings_test {

// "04 00 6f" -> {0x04, 0x00, 0x6f}; blanks separate bytes.
inline std::vector<uint8_t> hex(const std::string &text)
{
    std::vector<uint8_t> out;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) out.push_back(uint8_t(std::strtoul(pair.c_str(), nullptr, 16)));
    return out;
}

inline std::string hexOf(const std::vector<uint8_t> &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

template<class T> std::vector<uint8_t> encoded(const T &value)
{
    wire::Writer w;
    wire::encode(w, value);
    return {w.data(), w.data() + w.size()};
}

// The argument bytes of one call of Op. The values are converted to the descriptor's argument
// types first, so a wrong type or count does not compile.
template<class Op, class... Values> std::vector<uint8_t> argumentBytes(Values &&...values)
{
    const typename Op::Args args{std::forward<Values>(values)...};
    wire::Writer w;
    std::apply([&w](const auto &...arg) { wire::encodeAll(w, arg...); }, args);
    return {w.data(), w.data() + w.size()};
}

// Decodes a whole value; `error` gets the reader's failure, and trailing bytes count as one.
template<class T> T decodedWhole(const std::vector<uint8_t> &bytes, std::string &error)
{
    wire::Reader r(bytes.data(), bytes.size());
    T value = wire::decodeValue<T>(r);
    error = r.ok() ? (r.remaining() ? std::to_string(r.remaining()) + " bytes left over" : "") : r.error();
    return value;
}

} // namespace bindings_test
