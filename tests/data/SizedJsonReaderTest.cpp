#include "data/vault/SizedJsonReader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <random>

#include <string>
#include <vector>

using namespace vault;

namespace {

// The same value, of the same types all the way down and with keys in the same order: equal
// JSON can differ in both (1 and 1.0, a parsed unsigned and a signed number).
void expectSameForm(const Json &got, const Json &want, const std::string &text)
{
    ASSERT_EQ(got.type(), want.type()) << text;
    if (got.is_object()) {
        ASSERT_EQ(got.size(), want.size()) << text;
        for (auto a = got.begin(), b = want.begin(); a != got.end(); ++a, ++b) {
            EXPECT_EQ(a.key(), b.key()) << text;
            expectSameForm(*a, *b, text);
        }
    } else if (got.is_array()) {
        ASSERT_EQ(got.size(), want.size()) << text;
        for (size_t i = 0; i < got.size(); ++i) expectSameForm(got[i], want[i], text);
    } else if (!got.is_discarded()) {
        EXPECT_EQ(got, want) << text;
    }
    if (!got.is_discarded()) {
        EXPECT_EQ(got.dump(), want.dump()) << text;
    }
}

} // namespace

// Every text gives what the stock parser gives: values and their types, key order, a key given
// twice (first place, last value), and texts that are no JSON.
TEST(SizedJsonReader, ReadsEveryTextAsTheStockParser)
{
    const std::vector<std::string> texts = {
        R"({})",
        R"([])",
        R"(null)",
        R"(true)",
        R"(22)",
        R"(-7)",
        R"(1.0)",
        R"(18446744073709551615)",
        R"(1e400)",
        R"("text")",
        R"({"address":"10.0.0.5","label":"db","group":null,"port":22,"ratio":0.5,"on":false})",
        R"({"z":1,"a":2,"m":3})",
        R"({"a":1,"b":2,"a":3})",
        R"({"a":{"x":1},"b":2,"a":[1,2]})",
        R"({"ab":1,"cb":2,"ab":3,"xb":4,"":5,"":6})",
        R"({"a":[1,2],"a":{"x":{"y":null}}})",
        R"({"env_variables":[{"name":"LANG","value":"C"},{"name":"TZ","value":"UTC"}],"n":[[],[[]],{}]})",
        R"({"sv_os":{"id":"ubuntu","version":"24.04","extra":{"deep":[1,{"deeper":[true,false,null]}]}}})",
        R"({"text":"caf\u00e9 \ud83d\ude00 \"quoted\" \\ \n\t","empty":""})",
        R"(  {"spaced" :  [ 1 , 2 ]  }  )",
        R"({"a_key_longer_than_sixteen_chars":"and a value longer than sixteen characters"})",
        R"([{"a":1},{"a":1,"a":2},[{"b":[{"c":{}}]}]])",
        // Not JSON.
        R"()",
        R"({)",
        R"({"a":1,})",
        R"({"a":1} trailing)",
        R"({"a":1}{"b":2})",
        R"([1,2)",
        R"({"a":/* comment */1})",
        R"({'a':1})",
        R"({"a":tru})",
        R"({"a":"\x"})",
        R"({"a":[{"b":{"c":[1,2,)",
        // Whole numbers at the edges of what is read directly, and numbers read otherwise.
        R"([0,-0,7,-7,123456789012345678,-123456789012345678])",
        R"([1234567890123456789,-1234567890123456789,-9223372036854775809,18446744073709551616])",
        R"([0.0,-0.5,1e2,1E-2,2e+3])",
        R"(01)",
        R"([-])",
        R"([1.])",
        R"([.5])",
        R"([+1])",
        R"({"a":01})",
        R"({"a":1x})",
        // Texts: escapes, well-formed and ill-formed UTF-8, control characters.
        R"({"a\"b":"x\/y\b\f\r","":"empty key"})",
        "{\"euro\":\"\xE2\x82\xAC\",\"face\":\"\xF0\x9F\x98\x80\",\"del\":\"\x7F\",\"e\":\"\xC3\xA9\"}",
        "\"\xC0\xAF\"",
        "\"\xED\xA0\x80\"",
        "\"\xF4\x90\x80\x80\"",
        "\"\xF5\x80\x80\x80\"",
        "\"\xE2\x82\"",
        "\"\xE0\x9F\xBF\"",
        "\"\xF0\x8F\xBF\xBF\"",
        "\"\x80\"",
        "{\"a\":\"x\x01y\"}",
        "{\"a\":\"tab\there\"}",
        // Escaped code points: both cases of hex, pairs, halves of a pair alone, short escapes.
        R"(["\u0001qvsec:field:x", "\u00E9\u00e9", "\u20ac", "\ud83d\ude00", "\u0000", "\uFFFF"])",
        R"(["\ud83d"])",
        R"(["\ud83d\u0041"])",
        R"(["\ude00"])",
        R"(["\ud83d\ude0"])",
        R"(["\u12"])",
        R"(["\u12g4"])",
        R"(["\ud83d\"])",
        "\"unterminated",
        "\"escape at the end\\",
        // A byte-order mark, literals cut short or run on, stray commas and colons, blanks.
        "\xEF\xBB\xBF{\"bom\":1}",
        R"(truex)",
        R"([nul])",
        R"([true,false,null,fals])",
        R"([1,])",
        R"([,1])",
        R"({"a"1})",
        R"({"a":})",
        R"({"a":1,,"b":2})",
        "  ",
        " \t\n\r[ 1 ,\n2 ]\r\n ",
        std::string("{\"a\":1}\0", 8),
        // Nesting past what is read directly.
        std::string(70, '[') + std::string(70, ']'),
        [] {
            std::string deep;
            for (int i = 0; i < 70; ++i) deep += R"({"d":)";
            deep += "1";
            for (int i = 0; i < 70; ++i) deep += "}";
            return deep;
        }(),
    };
    SizedJsonReader reader; // one reader for all: what a failed text leaves must not reach the next
    for (const std::string &text : texts) {
        const Json want = Json::parse(text, nullptr, false);
        const Json got = reader.read(text);
        EXPECT_EQ(got.is_discarded(), want.is_discarded()) << text;
        expectSameForm(got, want, text);
        // And again on a fresh reader, as each thread of a load has its own.
        expectSameForm(SizedJsonReader().read(text), want, text);
    }
}

// Texts a byte away from entities as the store reads them (bytes changed, cut out, put in) read
// as the stock parser reads them, JSON or not.
TEST(SizedJsonReader, ReadsAlteredTextsAsTheStockParser)
{
    const std::vector<std::string> seeds = {
        R"({"address":"10.0.0.5","label":"caf\u00e9 db","group":null,"port":22,"ratio":0.5,"on":false,"tags":["a","b"]})",
        "{\"label\":\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\",\"env\":[{\"name\":\"LANG\",\"value\":\"C\"}],\"n\":-12,\"x\":{}}",
    };
    const std::string alphabet = "{}[]:,\"\\-0123456789.eE+ \tunltrfasx\x01\x7F\x80\xBF\xC3\xE2\xF0";
    std::mt19937 random(42);
    SizedJsonReader reader;
    int read = 0;
    for (const std::string &seed : seeds)
        for (int round = 0; round < 3000; ++round) {
            std::string text = seed;
            const size_t at = random() % text.size();
            const char c = alphabet[random() % alphabet.size()];
            switch (round % 3) {
            case 0:
                text[at] = c;
                break;
            case 1:
                text.erase(at, 1 + random() % 3);
                break;
            default:
                text.insert(at, 1, c);
                break;
            }
            const Json want = Json::parse(text, nullptr, false);
            const Json got = reader.read(text);
            ASSERT_EQ(got.is_discarded(), want.is_discarded()) << text;
            expectSameForm(got, want, text);
            if (!want.is_discarded()) ++read;
        }
    // Enough of the altered texts are still JSON for the comparison to mean something.
    EXPECT_GT(read, 500);
}

// Each object and array is made at its final size, with no room to spare.
TEST(SizedJsonReader, MakesEachObjectAtItsSize)
{
    SizedJsonReader reader;
    const Json object = reader.read(R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":[1,2,3,4,5],"g":{"x":1,"y":2,"z":3}})");
    EXPECT_EQ(object.get_ref<const Json::object_t &>().capacity(), 7u);
    EXPECT_EQ(object["f"].get_ref<const Json::array_t &>().capacity(), 5u);
    EXPECT_EQ(object["g"].get_ref<const Json::object_t &>().capacity(), 3u);
}
