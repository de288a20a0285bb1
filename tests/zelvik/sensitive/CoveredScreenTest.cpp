// The emulator covers what the finder finds: covered cells reach frames without their text,
// and selection, range, row text and search read them as covered, whatever way the value came.
#include "tests/zelvik/terminal/FrameReader.h"

#include "zelvik/sensitive/SpanFinder.h"
#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

namespace attr = wire::frame::attr;
using test::DecodedFrame;
using test::DecodedRun;
using test::FrameMirror;

constexpr std::string_view kSecret = "Tr0ub4dor&3x";

std::shared_ptr<const sensitive::SpanFinder> finder(bool personal = false, std::vector<sensitive::Rule> rules = {})
{
    std::vector<sensitive::KnownValue> known;
    known.push_back({crypto::SecureBytes::fromText(kSecret), "password"});
    return std::make_shared<const sensitive::SpanFinder>(personal, std::move(known), std::move(rules));
}

// A row as the app would paint it: '#' for a covered secret cell, '~' for covered personal data;
// fails the test when a covered cell carries text.
std::string painted(const std::vector<DecodedRun> &runs)
{
    std::string out;
    for (const auto &run : runs) {
        for (const auto &cell : run.cells) {
            while (static_cast<int>(out.size()) < cell.col) out.push_back(' ');
            if (run.attrs & attr::kCovered) {
                EXPECT_TRUE(cell.text.empty()) << "covered text sent: " << cell.text;
                out.append(static_cast<size_t>(cell.width), (run.attrs & attr::kPersonal) ? '~' : '#');
            } else {
                out += cell.text.empty() ? std::string(" ") : cell.text;
            }
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

struct Screen {
    Emulator e;
    FrameMirror mirror;
    Screen(int cols, int rows) : e(cols, rows, 100)
    {
        mirror.cols = cols;
        mirror.rows = rows;
    }
    void frame()
    {
        std::vector<uint8_t> bytes;
        if (e.takeFrame(bytes)) mirror.apply(DecodedFrame::decode(bytes));
    }
    std::string row(int r) const
    {
        const auto *runs = mirror.runs(r);
        return runs ? painted(*runs) : std::string();
    }
};

TEST(CoveredScreen, AKnownSecretWholeSplitAndWrappedIsCoveredInFramesAndText)
{
    Screen s(20, 6);
    s.e.setCover(finder());
    s.e.feed("pw Tr0ub4dor&3x ok\r\n");
    // Split across two reads: the beginning at the cursor is covered before the rest arrives.
    s.e.feed("then Tr0ub4");
    s.frame();
    EXPECT_EQ(s.row(0), "pw ############ ok");
    EXPECT_EQ(s.row(1), "then ######");
    s.e.feed("dor&3x!\r\n");
    // Across a wrapped line: 20 columns, the secret starts at column 14.
    s.e.feed("wrapped here: Tr0ub4dor&3x end\r\n");
    s.frame();
    EXPECT_EQ(s.row(1), "then ############!");
    EXPECT_EQ(s.row(2), "wrapped here: ######");
    EXPECT_EQ(s.row(3), "###### end");

    s.e.selectAll();
    const auto text = s.e.selectionText().value_or("");
    EXPECT_EQ(text.find("Tr0u"), std::string::npos) << text;
    EXPECT_EQ(text.find("dor&3x"), std::string::npos) << text;
    EXPECT_NE(text.find("pw \u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022 ok"),
              std::string::npos)
        << text;
    EXPECT_EQ(s.e.textOfRange(0, 2, 20, 3).find("4dor"), std::string::npos);
    EXPECT_EQ(s.e.rowText(3), "\u2022\u2022\u2022\u2022\u2022\u2022 end");
    s.e.selectClear();
    for (const std::string_view query : {"Tr0ub4dor", "dor&3x", "4dor"}) EXPECT_FALSE(s.e.search(query, true)) << query;
    EXPECT_TRUE(s.e.search("wrapped", true));

    // Off: the same cells show their text again.
    s.e.setCover(nullptr);
    s.frame();
    EXPECT_EQ(s.row(0), "pw Tr0ub4dor&3x ok");
    EXPECT_EQ(s.row(3), "dor&3x end");
    EXPECT_TRUE(s.e.search("Tr0ub4dor", true));
}

TEST(CoveredScreen, CoveringLaterResendsRowsAndPersonalDataIsMarked)
{
    Screen s(40, 4);
    s.e.feed("mail bob@example.org key ghp_1234567890abcdefghijklmnopqrstuvwx\r\n");
    s.frame();
    EXPECT_EQ(s.row(0), "mail bob@example.org key ghp_1234567890a");
    s.e.setCover(finder(true));
    s.frame();
    EXPECT_EQ(s.row(0), "mail ~~~~~~~~~~~~~~~ key ###############");
    EXPECT_EQ(s.row(1), "#######################");
    // Personal data off: the address shows, the token stays covered.
    s.e.setCover(finder(false));
    s.frame();
    EXPECT_EQ(s.row(0), "mail bob@example.org key ###############");
}

TEST(CoveredScreen, KeyBlocksAndTableColumnsSpanLinesAndScrolledOutput)
{
    Screen s(40, 5);
    s.e.setCover(finder(false, {sensitive::columnRule(true, "TOKEN")}));
    s.e.feed("-----BEGIN OPENSSH PRIVATE KEY-----\r\nb3BlbnNzaC1rZXktdjEAAAAA\r\n");
    s.e.feed("QyNTUxOQAAACBkZXZpY2U=\r\n-----END OPENSSH PRIVATE KEY-----\r\n");
    s.e.feed("NAME  TOKEN   AGE\r\nweb   abc123  2d\r\n");
    s.frame();
    // The block's first lines are in the history now; the body on screen still reads as a key.
    EXPECT_EQ(s.row(0), "######################");
    EXPECT_EQ(s.row(1), "#################################");
    EXPECT_EQ(s.row(2), "NAME  TOKEN   AGE");
    EXPECT_EQ(s.row(3), "web   ######  2d");
    s.e.selectAll();
    EXPECT_EQ(s.e.selectionText().value_or("").find("b3Blbn"), std::string::npos);

    // A table whose header scrolled into the history still covers its column on screen.
    Screen t(30, 3);
    t.e.setCover(finder(false, {sensitive::columnRule(true, "TOKEN")}));
    t.e.feed("NAME  TOKEN   AGE\r\n");
    for (int i = 0; i < 6; ++i) t.e.feed("web" + std::to_string(i) + "  zz" + std::to_string(i) + "x9   2d\r\n");
    t.frame();
    EXPECT_EQ(t.row(0), "web4  #####   2d");
    EXPECT_EQ(t.row(1), "web5  #####   2d");
}

TEST(CoveredScreen, SuggestionsForACoveredCellAndForTheSelection)
{
    Screen s(60, 4);
    s.e.setCover(finder(true));
    s.e.feed("export API_KEY=sk_live_abcdefghijklmnop12\r\nhost 10.1.2.3\r\n");
    auto rules = s.e.suggestRules(true, std::pair<int, int>(20, 0));
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0], sensitive::labelRule(true, "API_KEY"));
    EXPECT_EQ(rules[1], sensitive::prefixRule(true, "sk_live_"));
    EXPECT_EQ(rules[2], sensitive::exactRule(true, "sk_live_abcdefghijklmnop12"));
    rules = s.e.suggestRules(false, std::pair<int, int>(6, 1));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0], sensitive::exactRule(false, "10.1.2.3"));
    // A cell that covers nothing has no candidates.
    EXPECT_TRUE(s.e.suggestRules(false, std::pair<int, int>(1, 1)).empty());
    s.e.selectStart(0, 1, false, Selection::Mode::Character);
    s.e.selectUpdate(3, 1, true);
    rules = s.e.suggestRules(true, std::nullopt);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0], sensitive::exactRule(true, "host"));
}

} // namespace
} // namespace zelvik::term
