#include "data/vault/SizedJsonReader.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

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

// Each object and array is made at its final size, with no room to spare.
TEST(SizedJsonReader, MakesEachObjectAtItsSize)
{
    SizedJsonReader reader;
    const Json object = reader.read(R"({"a":1,"b":2,"c":3,"d":4,"e":5,"f":[1,2,3,4,5],"g":{"x":1,"y":2,"z":3}})");
    EXPECT_EQ(object.get_ref<const Json::object_t &>().capacity(), 7u);
    EXPECT_EQ(object["f"].get_ref<const Json::array_t &>().capacity(), 5u);
    EXPECT_EQ(object["g"].get_ref<const Json::object_t &>().capacity(), 3u);
}
