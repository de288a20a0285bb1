#include "zelvik/vault/PublicKeyFiller.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace zelvik::vault::test {
namespace {

// What the full parse says: an object whose "public_key" is a non-empty text.
bool parsedHasPublicKey(const std::string &text)
{
    const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!json.is_object()) return false;
    const auto it = json.find("public_key");
    return it != json.end() && it->is_string() && !it->get_ref<const std::string &>().empty();
}

TEST(PublicKeyOutline, NeverClaimsAPublicKeyTheParserWouldNotFind)
{
    struct Case {
        const char *text;
        bool sure; // the outline alone is enough to say yes
    };
    const Case cases[] = {
        {R"({"public_key":"ssh-ed25519 AAAA"})", true},
        {R"(  { "label" : "a", "public_key" : "ssh-ed25519 AAAA" , "x": null }  )", true},
        {R"({"private_key":"-----BEGIN\nline\"quoted\\\"\n-----END","public_key":"k"})", true},
        {R"({"private_key":"ends in a backslash \\","public_key":"k"})", true},
        {R"({"tags":["a","public_key",{"public_key":""}],"public_key":"k","n":-1.5e3,"t":true})", true},
        {R"({"nested":{"public_key":"k"}})", false},
        {R"({"public_key":""})", false},
        {R"({"public_key":null})", false},
        {R"({"public_key":["k"]})", false},
        {R"({"public_key":{"k":"v"}})", false},
        {R"({"label":"public_key"})", false},
        {R"({"label":"\"public_key\":\"k\""})", false},
        {R"({"public_key":"k","public_key":""})", false},
        {R"({"public_key":"","public_key":"k"})", true},
        {R"({"public\u005fkey":"k"})", false}, // the parser decides: escapes in a key
        {R"({"public_key":"\u0041"})", true},
        {R"({"public_key":"k"} trailing)", false},
        {R"({"public_key":"k")", false},
        {R"({"public_key":"k)", false},
        {R"({"public_key" "k"})", false},
        {R"(["public_key","k"])", false},
        {R"("public_key")", false},
        {"", false},
        {"{}", false},
        {R"({"a":{"b":[1,{"c":"}"}]},"public_key":"k"})", true},
        {R"({"a":"\\\\","public_key":"k"})", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const bool outline = PublicKeyFiller::hasPublicKey(c.text);
        EXPECT_EQ(outline, c.sure);
        // A yes must always be the parser's yes; a no only sends the key to the full parse.
        if (outline) {
            EXPECT_TRUE(parsedHasPublicKey(c.text));
        }
    }
}

} // namespace
} // namespace zelvik::vault::test
