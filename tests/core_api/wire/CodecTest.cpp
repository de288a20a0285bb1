#include "core_api/wire/Codec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

enum class Colour : uint32_t { Red, Green, Blue };

struct Inner {
    std::string name;
    std::optional<uint32_t> port;
    QV_WIRE_FIELDS(name, port)
};
struct Outer {
    uint64_t id = 0;
    std::vector<Inner> items;
    std::vector<uint32_t> packed;
    Colour colour = Colour::Red;
    std::variant<Inner, std::string> either;
    QV_WIRE_FIELDS(id, items, packed, colour, either)
};

} // namespace

QV_WIRE_ENUM(Colour, 3)

namespace {

std::vector<uint8_t> bytesOf(const wire::Writer &w) { return {w.data(), w.data() + w.size()}; }

template<class T> std::vector<uint8_t> encoded(const T &value)
{
    wire::Writer w;
    wire::encode(w, value);
    // Replies are sized before they are written: the size must be what is written.
    EXPECT_EQ(wire::encodedSize(value), size_t(w.size()));
    return bytesOf(w);
}

template<class T> T decoded(const std::vector<uint8_t> &bytes, std::string *error = nullptr)
{
    wire::Reader r(bytes.data(), bytes.size());
    T value = wire::decodeValue<T>(r);
    if (error) *error = r.error();
    return value;
}

TEST(WireCodec, EncodesTheDocumentedShapes)
{
    EXPECT_EQ(encoded(std::vector<Inner>{}), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(encoded(std::optional<uint32_t>{}), (std::vector<uint8_t>{0}));
    EXPECT_EQ(encoded(std::string()), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(encoded(std::string("host")), (std::vector<uint8_t>{4, 0, 0, 0, 'h', 'o', 's', 't'}));
    // The count is of UTF-8 bytes, not characters: "é€" is 2 + 3 bytes.
    EXPECT_EQ(encoded(std::string("\xC3\xA9\xE2\x82\xAC")),
              (std::vector<uint8_t>{5, 0, 0, 0, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(encoded(std::vector<uint32_t>{1, 0x01020304}),
              (std::vector<uint8_t>{2, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(encoded(Colour::Blue), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(encoded(std::variant<Inner, std::string>(std::string("x"))),
              (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0, 'x'}));
    EXPECT_EQ(encoded(int32_t(-2)), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST(WireCodec, RoundTripsNestedRecordsAndExtremes)
{
    Outer value;
    value.id = std::numeric_limits<uint64_t>::max();
    value.items = {{"a", 22}, {"\xE6\x97\xA5\xE6\x9C\xAC", std::nullopt}};
    value.packed = {0, 7, 0xFFFFFFFFu};
    value.colour = Colour::Green;
    value.either = Inner{"jump", 2222};
    std::string error;
    const Outer back = decoded<Outer>(encoded(value), &error);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(back == value);
    EXPECT_EQ(back.id, std::numeric_limits<uint64_t>::max());
}

TEST(WireCodec, KnowsTheSizeOfEveryShapeBeforeWritingIt)
{
    Outer outer;
    outer.items = {{"a", 22}, {"", std::nullopt}, {std::string(300, 'x'), 0}};
    outer.packed = {1, 2, 3};
    outer.either = std::string("either");
    // Each call of encoded() compares the size with the bytes written.
    encoded(outer);
    encoded(std::vector<Outer>{outer, Outer{}, outer});
    encoded(std::optional<Outer>(outer));
    encoded(std::optional<std::string>());
    encoded(std::vector<uint8_t>(1000, 7));
    encoded(std::vector<std::optional<std::vector<uint8_t>>>{std::nullopt, std::vector<uint8_t>{1, 2}});
    encoded(std::vector<std::string>{"", "a", std::string(70000, 'b')});
    encoded(true);
    encoded(uint16_t(7));
    encoded(int64_t(-1));
    encoded(3.5);
    encoded(std::string_view("view"));
}

TEST(WireCodec, ReadsAnyNonZeroBoolByteAsTrue)
{
    EXPECT_TRUE(decoded<bool>({2}));
    EXPECT_FALSE(decoded<bool>({0}));
}

TEST(WireCodec, RejectsMalformedInput)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *errorPart;
    };
    const Case strings[] = {
        {"overlong NUL", {2, 0, 0, 0, 0xC0, 0x80}, "UTF-8"},
        {"surrogate", {3, 0, 0, 0, 0xED, 0xA0, 0x80}, "UTF-8"},
        {"truncated sequence", {2, 0, 0, 0, 0xE2, 0x82}, "UTF-8"},
        {"past U+10FFFF", {4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}, "UTF-8"},
        {"stray continuation", {1, 0, 0, 0, 0x80}, "UTF-8"},
        {"shorter than its count", {9, 0, 0, 0, 'a'}, "exceeds"},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, "negative"},
        {"short count", {1, 0}, "too short"},
    };
    for (const auto &c : strings) {
        std::string error;
        decoded<std::string>(c.bytes, &error);
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << ": " << error;
    }

    std::string error;
    decoded<Colour>({3, 0, 0, 0}, &error);
    EXPECT_NE(error.find("unknown enum index 3"), std::string::npos) << error;
    decoded<std::variant<Inner, std::string>>({2, 0, 0, 0}, &error);
    EXPECT_NE(error.find("unknown union tag 2"), std::string::npos) << error;
    // A count far larger than the bytes left fails before anything is allocated.
    decoded<std::vector<Outer>>({0xFF, 0xFF, 0xFF, 0x7F, 0}, &error);
    EXPECT_NE(error.find("exceeds"), std::string::npos) << error;
    decoded<uint64_t>({1, 2, 3}, &error);
    EXPECT_NE(error.find("too short"), std::string::npos) << error;
}

TEST(WireCodec, IgnoresTrailingBytes)
{
    std::string error;
    EXPECT_EQ(decoded<uint32_t>({5, 0, 0, 0, 9, 9}, &error), 5u);
    EXPECT_EQ(error, "");
}

TEST(WireCodec, GrowsThroughItsAllocator)
{
    struct Counter {
        int grows = 0;
        int frees = 0;
    } counter;
    auto grow = [](void *ctx, uint8_t *old, int32_t oldCap, int32_t newCap) -> uint8_t * {
        auto *c = static_cast<Counter *>(ctx);
        if (newCap == 0) ++c->frees;
        else ++c->grows;
        return wire::Writer::defaultGrow(nullptr, old, oldCap, newCap);
    };
    {
        wire::Writer w(grow, &counter, 4);
        w.string(std::string(1000, 'x'));
        EXPECT_EQ(w.size(), 1004);
        EXPECT_GE(w.capacity(), 1004);
    }
    EXPECT_GE(counter.grows, 2);
    EXPECT_EQ(counter.frees, 1);
}

} // namespace
