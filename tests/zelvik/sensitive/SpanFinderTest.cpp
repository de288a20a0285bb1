// What the finder covers in one line, and what it leaves visible: tables of positives and of the
// near misses beside them, learned rules and their texts.
#include "zelvik/sensitive/SpanFinder.h"
#include "zelvik/sensitive/RuleSuggestions.h"
#include "zelvik/sensitive/SensitiveRules.h"

#include <gtest/gtest.h>

namespace zelvik::sensitive {
namespace {

std::vector<KnownValue> known(std::initializer_list<std::string_view> values)
{
    std::vector<KnownValue> out;
    for (const auto v : values) out.push_back({crypto::SecureBytes::fromText(v), "password"});
    return out;
}

// The covered parts of a line, personal ones marked with a leading '~'.
std::vector<std::string> covered(const SpanFinder &finder, std::string_view line)
{
    LineState state;
    std::vector<Span> spans;
    finder.find(line, state, spans);
    std::vector<std::string> out;
    for (const auto &s : spans)
        out.push_back((s.personal ? "~" : "") + std::string(line.substr(s.begin, s.end - s.begin)));
    return out;
}

// Lines read one after the other, the state carried.
std::vector<std::string> coveredLines(const SpanFinder &finder, const std::vector<std::string_view> &lines)
{
    LineState state;
    std::vector<std::string> out;
    for (const auto line : lines) {
        std::vector<Span> spans;
        finder.find(line, state, spans);
        std::string row;
        for (const auto &s : spans) row += "[" + std::string(line.substr(s.begin, s.end - s.begin)) + "]";
        out.push_back(row);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(SensitiveForms, PositivesAndNearMisses)
{
    const SpanFinder finder(true, {}, {});
    struct Case {
        std::string_view line;
        Strings want;
    };
    const Case cases[] = {
        // e-mail; a prompt's user@host and user@host.domain: are no address
        {"mail alice.smith+x@example.co.uk today", {"~alice.smith+x@example.co.uk"}},
        {"alice@laptop:~$ ls", {}},
        {"root@web1.example.com:~# ", {}},
        {"at a@b.c only", {}},
        // phones
        {"call +44 20 7946 0958.", {"~+44 20 7946 0958"}},
        {"or (555) 123-4567 or 555-123-4567", {"~(555) 123-4567", "~555-123-4567"}},
        {"+12 and 2024-01-15 and 12345678", {}},
        // IPv4 and IPv6
        {"from 192.168.10.254 port 22", {"~192.168.10.254"}},
        {"256.1.1.1 v1.2.3.4 1.2.3 1.2.3.4.5", {}},
        {"inet6 fe80::1c2b:3aff:fe4d:5e6f/64", {"~fe80::1c2b:3aff:fe4d:5e6f"}},
        {"at 12:30:45 mac aa:bb:cc:dd:ee:ff std::string", {}},
        {"[2001:db8::8a2e:370:7334]:22", {"~2001:db8::8a2e:370:7334"}},
        // UUID
        {"id=123e4567-e89b-12d3-a456-426614174000", {"~123e4567-e89b-12d3-a456-426614174000"}},
        {"123e4567-e89b-12d3-a456-42661417400", {}},
        // cards: Luhn holds, fails
        {"card 4111 1111 1111 1111 exp", {"~4111 1111 1111 1111"}},
        {"card 4111-1111-1111-1112", {}},
        {"5500000000000004", {"~5500000000000004"}},
        {"0000000000000000 and 1 2 3 4 5 6 7 8 9 0 1 2 3", {}},
        // IBAN: mod 97 holds, fails
        {"IBAN DE89 3704 0044 0532 0130 00.", {"~DE89 3704 0044 0532 0130 00"}},
        {"GB82WEST12345698765432", {"~GB82WEST12345698765432"}},
        {"DE89 3704 0044 0532 0130 01", {}},
        // tax codes: US, Spanish DNI and NIE, Italian codice fiscale
        {"ssn 123-45-6789", {"~123-45-6789"}},
        {"ssn 000-45-6789 666-12-3456", {}},
        {"DNI 12345678Z NIE X1234567L", {"~12345678Z", "~X1234567L"}},
        {"DNI 12345678A", {}},
        {"CF RSSMRA85T10A562S", {"~RSSMRA85T10A562S"}},
        {"CF RSSMRA85T10A562T", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(covered(finder, c.line), c.want) << c.line;
}

TEST(SensitiveForms, SecretFormsAndTheirNearMisses)
{
    const SpanFinder finder(false, {}, {});
    struct Case {
        std::string_view line;
        Strings want;
    };
    const Case cases[] = {
        {"export DB_PASSWORD=hunter2xyz", {"hunter2xyz"}},
        {"password: \"s3cr3t value\" ok", {"s3cr3t value"}},
        {"{\"apiToken\": \"abc123\", \"user\": \"bob\"}", {"abc123"}},
        {"mysql --password=p4ss -u root", {"p4ss"}},
        {"[sudo] password for alice:", {}},
        {"Password:", {}},
        {"bypass=1 passwords: 3 compass=north", {}},
        {"see https://example.com/token", {}},
        {"ghp_1234567890abcdefghijklmnopqrstuvwxyz0", {"ghp_1234567890abcdefghijklmnopqrstuvwxyz0"}},
        {"ghp_short sk-1 AKIA123", {}},
        {"key AKIAIOSFODNN7EXAMPLE here", {"AKIAIOSFODNN7EXAMPLE"}},
        {"sk_live_4eC39HqLyjWDarjtT1zdp7dc", {"sk_live_4eC39HqLyjWDarjtT1zdp7dc"}},
        {"xoxb-123456789012-abcdef", {"xoxb-123456789012-abcdef"}},
        {"jwt eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U",
         {"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0In0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U"}},
        {"eyJhbGciOiJIUzI1NiJ9.notatoken", {}},
        {"Authorization: Bearer abcdefghijklmnop1234", {"abcdefghijklmnop1234"}},
        {"a bearer of news", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(covered(finder, c.line), c.want) << c.line;
    // Personal data stays visible unless asked for.
    EXPECT_TRUE(covered(finder, "alice@example.com 10.0.0.1").empty());
}

TEST(SensitiveForms, KeyBlocksAcrossLines)
{
    const SpanFinder finder(false, {}, {});
    EXPECT_EQ(coveredLines(finder,
                           {"$ cat id", "-----BEGIN OPENSSH PRIVATE KEY-----", "b3BlbnNzaC1rZXktdjEAAAAA",
                            "QyNTUxOQAAACBkZXZpY2U=", "-----END OPENSSH PRIVATE KEY-----", "$ echo done"}),
              (Strings{"", "[-----BEGIN OPENSSH PRIVATE KEY-----]", "[b3BlbnNzaC1rZXktdjEAAAAA]",
                       "[QyNTUxOQAAACBkZXZpY2U=]", "[-----END OPENSSH PRIVATE KEY-----]", ""}));
    // A public key block and base64 after a key's end are left alone.
    EXPECT_EQ(coveredLines(finder, {"-----BEGIN PUBLIC KEY-----", "MIIBIjANBgkqhkiG9w0BAQEFAAOC"}), (Strings{"", ""}));
    EXPECT_EQ(coveredLines(finder, {"-----BEGIN RSA PRIVATE KEY-----", "MIIEow==", "not base64 text", "QUJDRA=="}),
              (Strings{"[-----BEGIN RSA PRIVATE KEY-----]", "[MIIEow==]", "", ""}));
    EXPECT_EQ(covered(finder, R"({"k": "-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----\n"})"),
              (Strings{R"(-----BEGIN PRIVATE KEY-----\nMIIE\n-----END PRIVATE KEY-----)"}));
}

TEST(SensitiveKnown, ExactValuesEverywhereAndTheirBeginningAtTheEnd)
{
    const SpanFinder finder(false, known({"Tr0ub4dor&3", "abc", "correct horse"}), {});
    EXPECT_EQ(finder.secretCount(), 2u); // "abc" is too short to look for
    EXPECT_EQ(covered(finder, "echo Tr0ub4dor&3; x=Tr0ub4dor&3"), (Strings{"Tr0ub4dor&3", "Tr0ub4dor&3"}));
    EXPECT_EQ(covered(finder, "said correct horse battery"), (Strings{"correct horse"}));
    EXPECT_TRUE(covered(finder, "Tr0ub4dor&4 abc").empty());
    EXPECT_EQ(finder.pendingPrefix("$ echo Tr0ub"), 5u);
    EXPECT_EQ(finder.pendingPrefix("$ echo Tr0"), 0u);
    EXPECT_EQ(finder.pendingPrefix("$ echo Tr0ub4dor&3"), 0u);
}

TEST(SensitiveRules, TextsReadBackAndMalformedOnesAreRefused)
{
    const Rule rules[] = {labelRule(true, "DB_PASS"), columnRule(false, "TOKEN"), prefixRule(true, "tok;%x_"),
                          exactRule(true, "hunter22")};
    for (const Rule &rule : rules) {
        const auto text = ruleText(rule);
        ASSERT_EQ(parseRule(text), rule) << text;
    }
    EXPECT_EQ(ruleText(prefixRule(true, "tok;%x_")), "qvsr1;hide;prefix;tok%3B%25x_");
    const Rule exact = exactRule(false, "hunter22");
    EXPECT_EQ(exact.length, 8u);
    EXPECT_EQ(ruleText(exact).find("hunter22"), std::string::npos);
    for (const std::string_view bad :
         {"", "qvsr1", "qvsr2;hide;label;X", "qvsr1;show;label;X", "qvsr1;hide;colour;X", "qvsr1;hide;label;",
          "qvsr1;hide;label;a b", "qvsr1;hide;label;%4", "qvsr1;hide;label;%ZZ", "qvsr1;hide;exact;8;abc",
          "qvsr1;hide;exact;0;0123456789abcdef0123456789abcdef", "qvsr1;hide;label;X;extra"})
        EXPECT_EQ(parseRule(bad), std::nullopt) << bad;
}

TEST(SensitiveRules, LearnedRulesHideAndKeep)
{
    const std::vector<Rule> rules{labelRule(true, "pin"),        prefixRule(true, "tk_"),
                                  exactRule(true, "opensesame"), columnRule(true, "SECRET"),
                                  exactRule(false, "10.0.0.1"),  labelRule(false, "server")};
    const SpanFinder finder(true, known({"MyPassw0rd"}), rules);
    EXPECT_EQ(covered(finder, "PIN=1234 code tk_abcd say opensesame."), (Strings{"1234", "tk_abcd", "opensesame"}));
    // Exceptions keep recognised values visible, never a known secret.
    EXPECT_EQ(covered(finder, "ping 10.0.0.1 10.0.0.2"), (Strings{"~10.0.0.2"}));
    EXPECT_EQ(covered(finder, "server=10.0.0.3 password=MyPassw0rd server: MyPassw0rd"),
              (Strings{"MyPassw0rd", "MyPassw0rd"}));
    EXPECT_EQ(
        coveredLines(finder,
                     {"NAME   SECRET    AGE", "web    abc123    2d", "db     zz9       5d", "", "later  abc123    1d"}),
        (Strings{"", "[abc123]", "[zz9]", "", ""}));
    EXPECT_EQ(covered(finder, "tk_ alone"), Strings{});
}

TEST(SensitiveRules, SuggestionsForAValue)
{
    auto kinds = [](const std::vector<Rule> &rules) {
        Strings out;
        for (const auto &r : rules) out.push_back(std::string(kindName(r.kind)) + ":" + r.name);
        return out;
    };
    const std::string line = "export API_KEY=sk_live_abcdef123";
    const size_t at = line.find("sk_live");
    const auto hide = suggestRules(line, at, line.size(), true, {});
    EXPECT_EQ(kinds(hide), (Strings{"label:API_KEY", "prefix:sk_live_", "exact:"}));
    EXPECT_TRUE(hide[0].hide);
    EXPECT_EQ(hide[2], exactRule(true, "sk_live_abcdef123"));
    const std::string row = "db     zz9       5d";
    const auto keep = suggestRules(row, 7, 10, false, {"NAME   SECRET    AGE"});
    EXPECT_EQ(kinds(keep), (Strings{"column:SECRET", "exact:"}));
    EXPECT_FALSE(keep[0].hide);
    EXPECT_TRUE(suggestRules(row, 3, 6, true, {}).empty());
}

} // namespace
} // namespace zelvik::sensitive
