// The redactor: every form it hides, in one read and cut into two reads at every place, with the
// same result both ways; ordinary text passes unchanged and at once.

#include "zelvik/recording/Redactor.h"

#include <gtest/gtest.h>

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

std::string redact(const std::vector<std::string_view> &reads, bool enabled = true)
{
    Redactor r(secrets(), enabled);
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

TEST(Redactor, OffPassesEverything) { EXPECT_EQ(redact({"pw " + kPassword}, false), "pw " + kPassword); }

} // namespace
} // namespace zelvik::recording
