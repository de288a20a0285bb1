#pragma once

// Generic encoders and decoders for every shape that crosses between the app and the core:
// scalars, String, bytes, optional T, list of T, enums (u32 index), unions (u32 tag + variant)
// and records (fields in declaration order). A record declares its fields once with
// QV_WIRE_FIELDS; one definition serves the app's bindings and the core's dispatcher.

#include "core_api/wire/Reader.h"
#include "core_api/wire/Writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

// Inside a record: QV_WIRE_FIELDS(a, b, c) lists the fields in encoding order.
#define QV_WIRE_FIELDS(...)                                                                                            \
    auto wireTie() { return std::tie(__VA_ARGS__); }                                                                   \
    auto wireTie() const { return std::tie(__VA_ARGS__); }                                                             \
    bool operator==(const auto &other) const { return wireTie() == other.wireTie(); }

// A record with no fields.
#define QV_WIRE_EMPTY()                                                                                                \
    auto wireTie() const { return std::tuple<>(); }                                                                    \
    auto wireTie() { return std::tuple<>(); }                                                                          \
    bool operator==(const auto &) const { return true; }

namespace wire {

// Enums crossing the wire declare their value count: QV_WIRE_ENUM(Kind, 3) after the enum.
template<class E> struct EnumCount;
#define QV_WIRE_ENUM(Type, Count)                                                                                      \
    template<> struct wire::EnumCount<Type> {                                                                          \
        static constexpr uint32_t value = Count;                                                                       \
    };

template<class T>
concept Record = requires(T t)
{
    t.wireTie();
};
template<class T>
concept WireEnum = std::is_enum_v<T> && requires
{
    EnumCount<T>::value;
};
template<class T> struct IsVariant : std::false_type { };
template<class... Ts> struct IsVariant<std::variant<Ts...>> : std::true_type { };
template<class T> struct IsOptional : std::false_type { };
template<class T> struct IsOptional<std::optional<T>> : std::true_type { };
template<class T> struct IsVector : std::false_type { };
template<class T> struct IsVector<std::vector<T>> : std::true_type { };

// The fewest bytes one value of T can take: bounds list counts before allocating.
template<class T> constexpr size_t minWireSize()
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t>) return 1;
    else if constexpr (std::is_enum_v<T>) return 4;
    else if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value || IsVariant<T>::value) return 4;
    else if constexpr (IsOptional<T>::value) return 1;
    else if constexpr (Record<T>) {
        using Tie = decltype(std::declval<T &>().wireTie());
        return []<size_t... I>(std::index_sequence<I...>)
        {
            return (size_t{0} + ... + minWireSize<std::remove_cvref_t<std::tuple_element_t<I, Tie>>>());
        }
        (std::make_index_sequence<std::tuple_size_v<Tie>>());
    } else return 1;
}

// ---- encode ----
inline void encode(Writer &w, bool v) { w.boolean(v); }
inline void encode(Writer &w, uint8_t v) { w.u8(v); }
inline void encode(Writer &w, uint16_t v) { w.u16(v); }
inline void encode(Writer &w, uint32_t v) { w.u32(v); }
inline void encode(Writer &w, uint64_t v) { w.u64(v); }
inline void encode(Writer &w, int32_t v) { w.i32(v); }
inline void encode(Writer &w, int64_t v) { w.i64(v); }
inline void encode(Writer &w, double v) { w.f64(v); }
inline void encode(Writer &w, std::string_view v) { w.string(v); }
inline void encode(Writer &w, const std::string &v) { w.string(v); }
inline void encode(Writer &w, const char *v) { w.string(v); }
inline void encode(Writer &w, const std::vector<uint8_t> &v) { w.bytes(v); }
template<WireEnum E> void encode(Writer &w, E v) { w.u32(static_cast<uint32_t>(v)); }
template<class T> void encode(Writer &w, const std::optional<T> &v);
template<class T> void encode(Writer &w, const std::vector<T> &v);
template<class... Ts> void encode(Writer &w, const std::variant<Ts...> &v);
template<Record R> void encode(Writer &w, const R &r);

template<class T> void encode(Writer &w, const std::optional<T> &v)
{
    w.boolean(v.has_value());
    if (v) encode(w, *v);
}
template<class T> void encode(Writer &w, const std::vector<T> &v)
{
    w.count(v.size());
    if constexpr (std::is_same_v<T, uint32_t>) w.raw(v.data(), v.size() * 4); // packed list of u32
    else
        for (const auto &item : v) encode(w, item);
}
template<class... Ts> void encode(Writer &w, const std::variant<Ts...> &v)
{
    w.u32(uint32_t(v.index()));
    std::visit([&w](const auto &alt) { encode(w, alt); }, v);
}
template<Record R> void encode(Writer &w, const R &r)
{
    std::apply([&w](const auto &...field) { (encode(w, field), ...); }, r.wireTie());
}

// The bytes encode(w, v) writes for v: a large value is written into one buffer of its size.
template<class T> size_t encodedSize(const T &v)
{
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, uint8_t>) return 1;
    else if constexpr (std::is_enum_v<T>) return 4;
    else if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) return 4 + v.size();
    else if constexpr (IsOptional<T>::value) return v ? 1 + encodedSize(*v) : 1;
    else if constexpr (IsVector<T>::value) {
        using Item = typename T::value_type;
        if constexpr (std::is_same_v<Item, uint8_t> || std::is_same_v<Item, uint32_t>) {
            return 4 + v.size() * sizeof(Item);
        } else {
            size_t size = 4;
            for (const auto &item : v) size += encodedSize(item);
            return size;
        }
    } else if constexpr (IsVariant<T>::value) {
        return 4 + std::visit([](const auto &alt) { return encodedSize(alt); }, v);
    } else if constexpr (Record<T>) {
        return std::apply([](const auto &...field) { return (size_t{0} + ... + encodedSize(field)); }, v.wireTie());
    } else if constexpr (std::is_convertible_v<const T &, std::string_view>) {
        return 4 + std::string_view(v).size();
    } else {
        static_assert(sizeof(T) == 0, "no wire encoding for this type");
    }
}

// Encodes several values one after another (the arguments of one call).
template<class... Args> void encodeAll(Writer &w, const Args &...args) { (encode(w, args), ...); }

// ---- decode ----
inline void decode(Reader &r, bool &v) { v = r.boolean(); }
inline void decode(Reader &r, uint8_t &v) { v = r.u8(); }
inline void decode(Reader &r, uint16_t &v) { v = r.u16(); }
inline void decode(Reader &r, uint32_t &v) { v = r.u32(); }
inline void decode(Reader &r, uint64_t &v) { v = r.u64(); }
inline void decode(Reader &r, int32_t &v) { v = r.i32(); }
inline void decode(Reader &r, int64_t &v) { v = r.i64(); }
inline void decode(Reader &r, double &v) { v = r.f64(); }
inline void decode(Reader &r, std::string &v) { v = r.string(); }
inline void decode(Reader &r, std::vector<uint8_t> &v) { v = r.bytes(); }
template<WireEnum E> void decode(Reader &r, E &v)
{
    const uint32_t index = r.u32();
    if (r.ok() && index >= EnumCount<E>::value) r.fail("unknown enum index " + std::to_string(index));
    v = r.ok() ? static_cast<E>(index) : E{};
}
template<class T> void decode(Reader &r, std::optional<T> &v);
template<class T> void decode(Reader &r, std::vector<T> &v);
template<class... Ts> void decode(Reader &r, std::variant<Ts...> &v);
template<Record R> void decode(Reader &r, R &rec);

template<class T> void decode(Reader &r, std::optional<T> &v)
{
    if (r.boolean()) {
        T value{};
        decode(r, value);
        v = std::move(value);
    } else {
        v.reset();
    }
}
template<class T> void decode(Reader &r, std::vector<T> &v)
{
    const int32_t n = r.count(minWireSize<T>());
    v.clear();
    v.reserve(size_t(n));
    for (int32_t i = 0; i < n && r.ok(); ++i) {
        T item{};
        decode(r, item);
        v.push_back(std::move(item));
    }
}
namespace detail {
template<class Variant, size_t I = 0> void decodeAlternative(Reader &r, Variant &v, uint32_t tag)
{
    if constexpr (I < std::variant_size_v<Variant>) {
        if (tag == I) {
            std::variant_alternative_t<I, Variant> alt{};
            decode(r, alt);
            v = std::move(alt);
        } else {
            decodeAlternative<Variant, I + 1>(r, v, tag);
        }
    }
}
} // namespace detail
template<class... Ts> void decode(Reader &r, std::variant<Ts...> &v)
{
    const uint32_t tag = r.u32();
    if (!r.ok()) return;
    if (tag >= sizeof...(Ts)) {
        r.fail("unknown union tag " + std::to_string(tag));
        return;
    }
    detail::decodeAlternative(r, v, tag);
}
template<Record R> void decode(Reader &r, R &rec)
{
    std::apply([&r](auto &...field) { (decode(r, field), ...); }, rec.wireTie());
}

template<class T> T decodeValue(Reader &r)
{
    T value{};
    decode(r, value);
    return value;
}

} // namespace wire
