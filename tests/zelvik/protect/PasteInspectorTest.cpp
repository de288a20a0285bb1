#include "zelvik/protect/PasteInspector.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zelvik::protect {
namespace {

// The paste findings of a check by code, with their counts.
std::map<std::string, uint32_t> findings(const wire::PasteCheck &c)
{
    std::map<std::string, uint32_t> out;
    for (const wire::Warning &w : c.warnings)
        if (w.ruleId.rfind("paste.", 0) == 0) out[w.ruleId] = w.count;
    return out;
}

struct PasteCase {
    const char *name;
    std::string text;
    bool bracketed;
    std::map<std::string, uint32_t> expected;
    bool hidden;
    bool confirm;
};

void PrintTo(const PasteCase &c, std::ostream *os) { *os << c.name; }

class PasteTable : public ::testing::TestWithParam<PasteCase> { };

TEST_P(PasteTable, Findings)
{
    const PasteCase &c = GetParam();
    const wire::PasteCheck check = PasteInspector::check(c.text, PasteTarget{c.bracketed, {}});
    EXPECT_EQ(findings(check), c.expected);
    EXPECT_EQ(check.hidden, c.hidden);
    EXPECT_EQ(check.confirm, c.confirm);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PasteTable,
    ::testing::Values(
        PasteCase{"plain", "ls -la", false, {}, false, false},
        PasteCase{"unicode", "echo 'grüße 日本 👍'", false, {}, false, false},
        PasteCase{"emoji joiner", "echo 👨\u200d👩\u200d👧", false, {}, false, false},
        PasteCase{"tab", "printf 'a\\tb'\t", false, {}, false, false},
        PasteCase{"trailing line break", "ls\n", false, {{"paste.runs-immediately", 1}}, false, true},
        PasteCase{"trailing line break, bracketed", "ls\n", true, {}, false, false},
        PasteCase{"lines", "echo a\necho b\r\necho c", false, {{"paste.multiple-lines", 3}}, false, true},
        PasteCase{"lines, bracketed", "echo a\necho b\n", true, {{"paste.multiple-lines", 2}}, false, true},
        PasteCase{"paste end",
                  "a\x1b[201~rm x\n",
                  true,
                  {{"paste.bracketed-paste-end", 1}, {"paste.runs-immediately", 1}},
                  true,
                  true},
        PasteCase{"escape", "echo \x1b[8mhidden\x1b[0m", false, {{"paste.escape-sequences", 2}}, true, true},
        PasteCase{"control", std::string("echo a\x08\x07", 8), false, {{"paste.control-characters", 2}}, true, true},
        PasteCase{"invalid utf-8", "echo \xff\xfe", false, {{"paste.control-characters", 2}}, true, true},
        PasteCase{"zero width", "rm\u200b -rf\u00a0x", false, {{"paste.invisible-characters", 2}}, true, true},
        PasteCase{"bidi", "echo \u202eabc\u202c", false, {{"paste.bidi-controls", 2}}, true, true}));

TEST(PasteInspectorTest, CommandRulesReadTheTextWithoutItsHiddenCharacters)
{
    const wire::PasteCheck check = PasteInspector::check("sudo r\u200bm -rf /\n");
    ASSERT_GE(check.warnings.size(), 2u);
    EXPECT_EQ(check.warnings.back().ruleId, "guard.rm-critical-path");
    EXPECT_TRUE(check.hidden);
}

TEST(PasteInspectorTest, TitlesCarryTheCount)
{
    const wire::PasteCheck check = PasteInspector::check("a\nb\nc");
    ASSERT_EQ(check.warnings.size(), 1u);
    EXPECT_EQ(check.warnings[0].title, "3 lines. Each line break acts like pressing Enter.");
}

TEST(PasteInspectorTest, LongTextIsNotReadByTheCommandRules)
{
    std::string text(CommandGuard::kMaxChecked, 'x');
    text += "\nrm -rf /";
    const wire::PasteCheck check = PasteInspector::check(text);
    EXPECT_TRUE(check.confirm);
    bool notChecked = false;
    for (const wire::Warning &w : check.warnings) {
        EXPECT_NE(w.ruleId, "guard.rm-critical-path");
        notChecked = notChecked || w.ruleId == "paste.not-fully-checked";
    }
    EXPECT_TRUE(notChecked);
}

TEST(PasteInspectorTest, WithoutHidden)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"ls -la\tx\r\n", "ls -la\tx\r\n"},
        {"rm\u200b -rf\u00a0x\u2060", "rm -rf x"},
        {"echo \u202eabc\u202c\u2066", "echo abc"},
        {"a\x1b[201~b", "ab"},
        {"a\x1b[31mred\x1b[0m", "ared"},
        {"t\x1b]0;title\x07x", "tx"},
        {"a\x1b"
         "cb",
         "ab"},
        {std::string("a\0b\x7f\x08", 5), "ab"},
        {"bad \xff\xc0\xaf"
         "bytes",
         "bad bytes"},
        {"a\xc2\x9b"
         "201~b",
         "ab"},
        {"family 👨\u200d👩\u200d👧 ok", "family 👨\u200d👩\u200d👧 ok"},
        {"\u200d👍", "👍"},
        {"grüße 日本", "grüße 日本"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PasteInspector::withoutHidden(c.in), c.out) << c.in;
        // What is left holds nothing hidden.
        EXPECT_FALSE(PasteInspector::check(c.out).hidden) << c.in;
    }
}

} // namespace
} // namespace zelvik::protect
