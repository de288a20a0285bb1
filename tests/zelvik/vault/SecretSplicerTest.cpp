#include "zelvik/vault/SecretSplicer.h"
#include "zelvik/vault/SecretFields.h"
#include "zelvik/vault/SecretReference.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace zelvik::vault::test {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char *kId = "7c1f0d2a-0b7e-4c55-9f1e-3d2a9b8c7e61";

// What a listing gave before splicing: the text parsed, its secrets referred to.
std::optional<Json> viaParser(const std::string &text, const std::string &type)
{
    Json json = Json::parse(text, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    SecretFields::referTo(json, kId, type);
    return json;
}

// A spliced text must read as the parsed way left it, key order included.
void expectSameAsParser(const std::string &text, const std::string &type, bool mustSplice)
{
    SCOPED_TRACE(type + ": " + text);
    const std::optional<std::string> spliced = SecretSplicer::referTo(text, kId, type);
    const std::optional<Json> parsed = viaParser(text, type);
    if (mustSplice) {
        ASSERT_TRUE(spliced.has_value());
    }
    if (!spliced) return;
    ASSERT_TRUE(parsed.has_value()) << "spliced a text the parser refuses";
    const Json read = Json::parse(*spliced, nullptr, false);
    ASSERT_FALSE(read.is_discarded()) << *spliced;
    EXPECT_EQ(read, *parsed) << *spliced;
}

TEST(SecretSplicer, SplicesTheCommonFormsAsTheParserReadsThem)
{
    const std::string pem = "-----BEGIN OPENSSH PRIVATE KEY-----\\nb3BlbnNzaC1rZXktdjEAAAAA\\n-----END OPENSSH "
                            "PRIVATE KEY-----\\n";
    struct Case {
        const char *type;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"ssh_key", R"({"label":"k","private_key":")" + pem + R"(","passphrase":"pw","public_key":null})"},
        {"ssh_key", R"({"passphrase":"pw","label":"k","private_key":")" + pem + R"("})"},
        {"ssh_key", R"({"label":"k","private_key":"","passphrase":null,"n":-12,"z":0,"a":[1,[true,false],{}]})"},
        {"ssh_key", " \r\n\t{ \"private_key\" : \"x\" , \"label\" : \"spaced\" } \n"},
        {"host", R"({"label":"h","sv_root_password":"hunter2","sv_tags":["a","b"],"port":22})"},
        {"host", R"({"label":"h","sv_root_password":null})"},
        {"host",
         R"({"label":"Zürich 東京 😀","sv_root_password":"pässwörd","sv_note":"\"q\" \\ \/ \b\f\n\r\t \u00e9"})"},
        {"host", R"({"label":"h","nested":{"sv_root_password":"stays"},"sv_root_password":"goes"})"},
        {"host", R"({"nested":{"l\u0061bel":"an escaped key below"},"sv_root_password":"p"})"},
        {"host", R"({"sv_root_password":"p","other":"\u0001qvsec:e:x:y"})"},
        {"group", R"({"label":"g","sv_cloud":{"provider":"vultr","token":"tok-1"}})"},
        {"group", R"({"label":"g","sv_cloud":{"provider":"vultr","token":null},"token":"top-level stays"})"},
        {"group", R"({"label":"g","sv_cloud":null})"},
        {"identity", R"({"label":"ops","username":"root","password":"hunter2"})"},
        {"snippet", R"({"label":"no secret fields","password":"not one here"})"},
        {"host", R"({})"},
    };
    for (const Case &c : cases) expectSameAsParser(c.text, c.type, true);
    // Spliced texts carry references in place of secrets and nothing else changes.
    const auto text = SecretSplicer::referTo(R"({"label":"h", "sv_root_password" : "hunter2", "port":22})", kId,
                                             "host");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              std::string(R"({"label":"h", "sv_root_password" : "\u0001qvsec:e:)") + kId +
                  R"(:sv_root_password", "port":22})");
}

TEST(SecretSplicer, LeavesRareFormsAndBrokenTextsToTheParser)
{
    const std::vector<std::pair<const char *, std::string>> cases = {
        // Read by the parser (left to it here).
        {"host", R"({"sv_root_password":"\u0001qvsec:e:other:sv_root_password"})"}, // a reference already
        {"host", R"({"sv_root_password":"\u00e9t\u00e9"})"},                        // begins with an escape
        {"host", R"({"sv_root_p\u0061ssword":"hunter2"})"},                         // an escaped secret key
        {"host", R"({"sv_root_password":"a","sv_root_password":"b"})"},             // given twice
        {"group", R"({"sv_cloud":{"token":"a"},"sv_cloud":{"token":"b"}})"},
        {"group", R"({"sv_cloud":{"token":"a","token":"b"}})"},
        {"host", R"({"port":22.0,"sv_root_password":"p"})"},
        {"host", R"({"port":2e3,"sv_root_password":"p"})"},
        {"host", R"({"port":12345678901234567890,"sv_root_password":"p"})"},
        {"host", R"({"note":"\ud83d\ude00","sv_root_password":"p"})"},
        {"host", "\xEF\xBB\xBF{\"sv_root_password\":\"p\"}"},
        {"host", "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}"},
        // Refused by the parser as well.
        {"host", R"(["sv_root_password","p"])"},
        {"host", R"("text")"},
        {"host", R"({"sv_root_password":"p"} trailing)"},
        {"host", R"({"sv_root_password":"p",})"},
        {"host", R"({"sv_root_password":"p" "x":1})"},
        {"host", R"({"sv_root_password":"p","port":01})"},
        {"host", R"({"sv_root_password":"p","port":-})"},
        {"host", R"({"sv_root_password":"p","ok":tru})"},
        {"host", R"({"sv_root_password":"p","bad":"\x"})"},
        {"host", R"({"sv_root_password":"p","bad":"\u12g4"})"},
        {"host", "{\"sv_root_password\":\"p\",\"bad\":\"tab\there\"}"},
        {"host", "{\"sv_root_password\":\"p\",\"bad\":\"\xC0\xAF\"}"},         // overlong
        {"host", "{\"sv_root_password\":\"p\",\"bad\":\"\xED\xA0\x80\"}"},     // a surrogate
        {"host", "{\"sv_root_password\":\"p\",\"bad\":\"\xF4\x90\x80\x80\"}"}, // past U+10FFFF
        {"host", "{\"sv_root_password\":\"p\",\"bad\":\"\xE2\x82\"}"},         // cut short
        {"host", R"({"sv_root_password":"p")"},
        {"host", R"({"sv_root_password":"p)"},
        {"host", ""},
    };
    for (const auto &[type, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SecretSplicer::referTo(text, kId, type), std::nullopt);
    }
    EXPECT_EQ(SecretSplicer::referTo(R"({"sv_root_password":"p"})", "id\"quoted", "host"), std::nullopt);
}

// Every text a byte away from real entities: whatever is spliced reads as the parser read it, and
// nothing the parser refuses is spliced.
TEST(SecretSplicer, ReadsAlteredTextsAsTheParser)
{
    const std::vector<std::pair<const char *, std::string>> entities = {
        {"ssh_key",
         R"({"label":"key 7","private_key":"-----BEGIN KEY-----\nAAAA\n-----END KEY-----\n",)"
         R"("passphrase":"s3cr\u00e9t!","public_key":"ssh-ed25519 AAAA","sv_created":1700000000})"},
        {"host",
         R"({"label":"Zürich","address":"10.0.0.7","port":22,"sv_root_password":"hunter2",)"
         R"("sv_tags":["a"],"sv_vault":null,"sv_flags":{"pinned":true,"order":-3}})"},
        {"group", R"({"label":"g","sv_cloud":{"provider":"vultr","token":"tok-1"},"sv_parent":null})"},
    };
    const std::string alphabet = "\"\\{}[]:,0-.eE tfnu\x01\x7F\xC3\xA9\xED\xF4";
    size_t spliced = 0;
    for (const auto &[type, text] : entities) {
        for (size_t at = 0; at <= text.size(); ++at) {
            std::vector<std::string> variants;
            if (at < text.size()) variants.push_back(text.substr(0, at) + text.substr(at + 1));
            for (const char c : alphabet) {
                variants.push_back(text.substr(0, at) + c + text.substr(at));
                if (at < text.size()) variants.push_back(text.substr(0, at) + c + text.substr(at + 1));
            }
            for (const std::string &variant : variants) {
                if (SecretSplicer::referTo(variant, kId, type)) ++spliced;
                expectSameAsParser(variant, type, false);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(spliced, 1000u); // most of them are still of the common forms
}

} // namespace
} // namespace zelvik::vault::test
