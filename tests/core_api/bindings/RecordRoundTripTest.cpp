// Every record, enum and union of the interface survives encode then decode unchanged, with every
// field set to a value other than its default, and with nothing left over: a field that one side
// skips or reads with the wrong width shows up here.

#include "tests/core_api/bindings/RecordTypes.h"
#include "tests/core_api/bindings/WireBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

using namespace bindings_test;

// Fills values with samples that differ from the default and from each other.
class SampleFiller {
public:
    explicit SampleFiller(int maxDepth = 3) : _maxDepth(maxDepth) { }

    template<class T> void fill(T &value)
    {
        if constexpr (std::is_same_v<T, bool>) {
            value = true;
        } else if constexpr (std::is_enum_v<T>) {
            value = static_cast<T>(wire::EnumCount<T>::value - 1);
        } else if constexpr (std::is_floating_point_v<T>) {
            value = double(next()) + 0.5;
        } else if constexpr (std::is_integral_v<T>) {
            // The top bit set as well, so that a field read with a narrower width loses it.
            value = static_cast<T>(T(1) << (sizeof(T) * 8 - 1) | static_cast<T>(next()));
        } else if constexpr (std::is_same_v<T, std::string>) {
            value = "s" + std::to_string(next()) + "\xC3\xA9";
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            value = {uint8_t(next()), 0, 255};
        } else if constexpr (std::is_same_v<T, std::vector<bool>>) {
            value = {true, false, true};
        } else if constexpr (wire::IsOptional<T>::value) {
            typename T::value_type inner{};
            fill(inner);
            value = std::move(inner);
        } else if constexpr (wire::IsVector<T>::value) {
            value.clear();
            if (_depth >= _maxDepth) return; // recursive records end with empty lists
            ++_depth;
            for (int i = 0; i < 2; ++i) {
                typename T::value_type item{};
                fill(item);
                value.push_back(std::move(item));
            }
            --_depth;
        } else if constexpr (wire::IsVariant<T>::value) {
            // The last alternative: a tag other than the default 0.
            std::variant_alternative_t<std::variant_size_v<T> - 1, T> alt{};
            fill(alt);
            value = std::move(alt);
        } else {
            static_assert(wire::Record<T>, "a type the filler does not know");
            std::apply([this](auto &...field) { (fill(field), ...); }, value.wireTie());
        }
    }

private:
    uint64_t next() { return ++_counter; }
    uint64_t _counter = 0;
    int _depth = 0;
    int _maxDepth;
};

// Every field of a filled record differs from the default, so that the round trip tests all of them.
template<class R> std::string defaultField(const R &filled)
{
    const R empty{};
    std::string found;
    auto a = filled.wireTie();
    auto b = empty.wireTie();
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((found.empty() && std::get<I>(a) == std::get<I>(b) ? found = "field " + std::to_string(I) : found), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(a)>>());
    return found;
}

template<class T> std::string roundTripProblem(const T &value)
{
    const std::vector<uint8_t> bytes = encoded(value);
    std::string error;
    const T back = decodedWhole<T>(bytes, error);
    if (!error.empty()) return "decoding failed: " + error + " in " + hexOf(bytes);
    if (!(back == value)) return "decoded value differs from " + hexOf(bytes);
    if (bytes.size() < wire::minWireSize<T>()) return "shorter than its smallest encoding";
    return {};
}

template<class T> void checkType(const char *name)
{
    if constexpr (wire::IsVariant<T>::value) {
        [&]<size_t... I>(std::index_sequence<I...>)
        {
            auto one = [&]<size_t Index>() {
                std::variant_alternative_t<Index, T> alt{};
                SampleFiller().fill(alt);
                const T value{std::in_place_index<Index>, alt};
                EXPECT_EQ(roundTripProblem(value), "") << name << " alternative " << Index;
                if constexpr (std::tuple_size_v < decltype(alt.wireTie()) >> 0) {
                    EXPECT_EQ(defaultField(alt), "") << name << " alternative " << Index;
                }
            };
            (one.template operator()<I>(), ...);
        }
        (std::make_index_sequence<std::variant_size_v<T>>());
    } else {
        T value{};
        SampleFiller().fill(value);
        EXPECT_EQ(roundTripProblem(value), "") << name;
        if constexpr (wire::Record<T>) {
            EXPECT_EQ(defaultField(value), "") << name;
        } else {
            EXPECT_FALSE(value == T{}) << name;
        }
    }
}

TEST(BindingRecords, EveryTypeRoundTrips)
{
    constexpr size_t count = std::tuple_size_v<RecordTypes>;
    static_assert(count == std::size(kRecordTypeNames));
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (checkType<std::tuple_element_t<I, RecordTypes>>(kRecordTypeNames[I]), ...);
    }
    (std::make_index_sequence<count>());
}

TEST(BindingRecords, ATruncatedRecordFailsInsteadOfReadingPastItsEnd)
{
    wire::SshOpenOptions options{};
    SampleFiller().fill(options);
    std::vector<uint8_t> bytes = encoded(options);
    for (size_t cut : {size_t(1), bytes.size() / 2, bytes.size() - 1}) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
        std::string error;
        decodedWhole<wire::SshOpenOptions>(part, error);
        EXPECT_NE(error, "") << "cut at " << cut;
    }
}

} // namespace
