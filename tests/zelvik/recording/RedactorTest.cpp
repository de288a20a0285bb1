// The redactor: every form it hides, in one read and cut into two reads at every place, with the
// same result both ways; ordinary text passes unchanged and at once.

#include "zelvik/recording/Redactor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zelvik::recording {
namespace {

const std::string kPassword = "Tr0ub4dor&3-horse";
const std::string kKey = "-----BEGIN OPENSSH PRIVATE KEY-----\r\n"
                         "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\r\n"
                         "QyNTUxOQAAACDdJ0dm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vZm9vAAAAkJ3R8ZKd\r\n"
                         "-----END OPENSSH PRIVATE KEY-----";
const std::string kGithubToken = "ghp_16C7e42F292c6912E7710c838347Ae178B4a";
const std::string kJwt = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";

std::vector<Redactor::Secret> secrets()
{
    std::vector<Redactor::Secret> out;
    out.push_back({crypto::SecureBytes::fromText(kPassword), "password"});
    out.push_back({crypto::SecureBytes::fromText("abc"), "password"}); // too short to look for
    return out;
}

std::string redact(const std::vector<std::string_view> &reads, bool enabled = true,
                   std::vector<Redactor::Secret> known = secrets())
{
    Redactor r(std::move(known), enabled);
    std::string out;
    for (auto read : reads) r.feed(read, out);
    r.finish(out);
    return out;
}

struct Case {
    const char *name;
    std::string input;
    std::string expected;
};

TEST(Redactor, HidesEachFormWhereverTheReadsAreCut)
{
    const std::vector<Case> cases = {
        {"plain", "ls -la\r\ntotal 0\r\nabc task-list sk-short\r\n", "ls -la\r\ntotal 0\r\nabc task-list sk-short\r\n"},
        {"password", "echo " + kPassword + "\r\n" + kPassword + "\r\n",
         "echo [hidden password]\r\n[hidden password]\r\n"},
        {"private key", "$ cat id\r\n" + kKey + "\r\n$ ", "$ cat id\r\n[hidden private key]\r\n$ "},
        {"public pem passes", "-----BEGIN PUBLIC KEY-----\r\nMFkw\r\n-----END PUBLIC KEY-----",
         "-----BEGIN PUBLIC KEY-----\r\nMFkw\r\n-----END PUBLIC KEY-----"},
        {"github token", "token=" + kGithubToken + " done", "token=[hidden token] done"},
        {"jwt", "Cookie: " + kJwt + ";", "Cookie: [hidden token];"},
        {"bearer", "Authorization: Bearer abcdefghijklmnop0123456789\r\n", "Authorization: [hidden token]\r\n"},
        {"aws", "AKIAIOSFODNN7EXAMPLE\r\n", "[hidden access key]\r\n"},
        {"token inside a word", "xghp_16C7e42F292c6912E7710c838347Ae178B4a",
         "xghp_16C7e42F292c6912E7710c838347Ae178B4a"},
        {"key cut off by the end", "x\r\n-----BEGIN RSA PRIVATE KEY-----\r\nMIIEow", "x\r\n[hidden private key]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redact({c.input}), c.expected);
        for (size_t cut = 1; cut < c.input.size(); ++cut) {
            const std::string_view all(c.input);
            ASSERT_EQ(redact({all.substr(0, cut), all.substr(cut)}), c.expected) << "cut at " << cut;
        }
    }
}

TEST(Redactor, OrdinaryTextGoesOutAtOnceAndCountsAreKept)
{
    Redactor r(secrets(), true);
    std::string out;
    r.feed("hello world\r\n", out);
    EXPECT_EQ(out, "hello world\r\n");
    EXPECT_FALSE(r.holding());
    r.feed("say " + kPassword.substr(0, 5), out);
    EXPECT_TRUE(r.holding()); // may still become the password
    r.feed(kPassword.substr(5) + " and " + kGithubToken + "\n", out);
    EXPECT_EQ(out, "hello world\r\nsay [hidden password] and [hidden token]\n");
    EXPECT_EQ(r.hiddenCount(), 2u);
    EXPECT_EQ(r.hiddenKinds().at("password"), 1u);
    EXPECT_EQ(r.hiddenKinds().at("token"), 1u);
}

// The text cut into reads of `size` bytes each.
std::vector<std::string_view> readsOf(std::string_view text, size_t size)
{
    std::vector<std::string_view> out;
    for (size_t at = 0; at < text.size(); at += size) out.push_back(text.substr(at, size));
    return out;
}

TEST(Redactor, SecretsSplitAcrossManyReadsAreHiddenAsInOne)
{
    const std::string longToken = "Bearer " + std::string(9000, 'a');
    const std::vector<Case> cases = {
        {"password in pieces", "x " + kPassword + " y", "x [hidden password] y"},
        {"two passwords side by side", kPassword + kPassword, "[hidden password][hidden password]"},
        {"password then token", kPassword + " " + kGithubToken, "[hidden password] [hidden token]"},
        // The byte before a token is the stream's, also where a hidden value ended just before.
        {"token glued to a password", kPassword + kGithubToken, "[hidden password]" + kGithubToken},
        {"half a password", "Tr0ub4dor&3-hors!", "Tr0ub4dor&3-hors!"},
        {"key then password", kKey + "\r\n" + kPassword, "[hidden private key]\r\n[hidden password]"},
        {"END line without dashes", kKey.substr(0, 40) + "\r\n-----END x\r\n" + kKey.substr(40),
         "[hidden private key]"},
        {"jwt without its dots", "eyJ" + std::string(40, 'b') + " ok", "eyJ" + std::string(40, 'b') + " ok"},
        {"token longer than is held", longToken + " end",
         "[hidden token]" + std::string(9000 - 8192 + 7, 'a') + " end"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(redact({c.input}), c.expected);
        for (const size_t size : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64)})
            ASSERT_EQ(redact(readsOf(c.input, size)), c.expected) << "reads of " << size;
    }
}

TEST(Redactor, LongerSecretThatBeginsWithAShorterOneIsHiddenWhole)
{
    std::vector<Redactor::Secret> known;
    known.push_back({crypto::SecureBytes::fromText("hunter2"), "password"});
    known.push_back({crypto::SecureBytes::fromText("hunter2-extra"), "passphrase"});
    const std::string input = "a hunter2-extra b hunter2-ex c";
    const std::string expected = "a [hidden passphrase] b [hidden password]-ex c";
    for (const size_t size : {size_t(1), size_t(5), input.size()}) {
        std::vector<Redactor::Secret> copy;
        for (const auto &k : known) copy.push_back({k.value.clone(), k.label});
        EXPECT_EQ(redact(readsOf(input, size), true, std::move(copy)), expected) << size;
    }
}

TEST(Redactor, RandomCutsOfMixedOutputGiveTheSameResult)
{
    std::string input;
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"ls -la\r\n", kPassword,    " sk-",
                                             "task-list ", kGithubToken, "\r\n",
                                             kKey,         kJwt,         " Bearer abcdefghijklmnopqrstuvwxyz ",
                                             "-----",      "---BEGIN ",  "AKIAIOSFODNN7EXAMPLE",
                                             "eyJ",        "Tr0ub",      "ghp_",
                                             "\x1b[0m"};
    for (int i = 0; i < 400; ++i) input += pieces[random() % pieces.size()];
    const std::string whole = redact({input});
    EXPECT_EQ(whole.find(kPassword), std::string::npos);
    for (int run = 0; run < 50; ++run) {
        std::vector<std::string_view> reads;
        for (size_t at = 0; at < input.size();) {
            const size_t size = std::min<size_t>(input.size() - at, 1 + random() % 97);
            reads.push_back(std::string_view(input).substr(at, size));
            at += size;
        }
        ASSERT_EQ(redact(reads), whole) << "run " << run;
    }
}

// Ordinary bytes are passed over many at a time: each form is found at every place of a long read,
// before and after the block edges, with and without a known secret that begins with a dash
// (which makes any dash worth a look, not only a key block's two).
TEST(Redactor, EachFormIsFoundAtEveryPlaceOfALongRead)
{
    struct Form {
        std::string text;
        std::string hidden;
        bool afterWord; // still hidden right after a word character
    };
    const std::vector<Form> forms = {{kPassword, "[hidden password]", true},
                                     {kGithubToken, "[hidden token]", false},
                                     {kJwt, "[hidden token]", false},
                                     {kKey, "[hidden private key]", true},
                                     {"-dash-secret-7", "[hidden passphrase]", true}};
    for (const bool dashSecret : {false, true}) {
        std::vector<Redactor::Secret> known = secrets();
        if (dashSecret) known.push_back({crypto::SecureBytes::fromText("-dash-secret-7"), "passphrase"});
        for (const Form &form : forms) {
            const bool hides = dashSecret || form.text != "-dash-secret-7";
            for (size_t place = 0; place < 40; ++place) {
                for (const char filler : {' ', 'x'}) {
                    const std::string before(place, filler), after = " -- tail of the read, not short";
                    const bool hidden = hides && (filler == ' ' || place == 0 || form.afterWord);
                    std::vector<Redactor::Secret> copy;
                    for (const auto &k : known) copy.push_back({k.value.clone(), k.label});
                    EXPECT_EQ(redact({before + form.text + after}, true, std::move(copy)),
                              before + (hidden ? form.hidden : form.text) + after)
                        << form.text << " after " << place << " of '" << filler << "'";
                }
            }
        }
    }
}

TEST(Redactor, OffPassesEverything) { EXPECT_EQ(redact({"pw " + kPassword}, false), "pw " + kPassword); }

} // namespace
} // namespace zelvik::recording
