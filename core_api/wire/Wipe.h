#pragma once

// Overwrites every text and byte list inside a decoded or encoded value (records field by field,
// lists, optionals, unions) before it is freed: arguments and replies carry passwords,
// passphrases and entities in the clear. explicit_bzero is not optimised away; a text is wiped
// over its whole capacity, which also covers the inline buffer a moved-from text keeps.

#include "core_api/wire/Codec.h"

#include <cstring>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace wire {

inline void wipe(std::string &text)
{
    if (text.capacity() > 0) explicit_bzero(text.data(), text.capacity());
    text.clear();
}

inline void wipe(std::vector<uint8_t> &bytes)
{
    if (bytes.capacity() > 0) explicit_bzero(bytes.data(), bytes.capacity());
    bytes.clear();
}

template<class T> void wipe(T &) requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) { }
template<class T> void wipe(std::optional<T> &value);
template<class T> void wipe(std::vector<T> &list) requires(!std::is_same_v<T, uint8_t>);
template<class... Ts> void wipe(std::variant<Ts...> &value);
template<Record R> void wipe(R &record);

template<class T> void wipe(std::optional<T> &value)
{
    if (value) wipe(*value);
}
template<class T> void wipe(std::vector<T> &list) requires(!std::is_same_v<T, uint8_t>)
{
    for (T &item : list) wipe(item);
}
template<class... Ts> void wipe(std::variant<Ts...> &value)
{
    std::visit([](auto &alternative) { wipe(alternative); }, value);
}
template<Record R> void wipe(R &record)
{
    std::apply([](auto &...field) { (wipe(field), ...); }, record.wireTie());
}

} // namespace wire
