// Split trees: the pure operations and the JSON form, as tables of cases. Trees are written as
// compact text for comparison: a leaf is its value, a branch "h(" or "v(" (side by side or
// stacked) with each child followed by "@" and its share to three decimals.
#include "data/vault/SplitTreeOps.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace vault;
using namespace vault::split_tree;
using Tree = SplitTree<std::string>;

namespace {

std::string text(const Tree &tree)
{
    if (tree.isLeaf()) return tree.value();
    std::string out = tree.vertical() ? "v(" : "h(";
    for (size_t i = 0; i < tree.children().size(); ++i) {
        if (i) out += ",";
        char share[16];
        std::snprintf(share, sizeof share, "%.3f", tree.sizes()[i]);
        out += text(tree.children()[i]) + "@" + share;
    }
    return out + ")";
}

Tree leaf(const char *v) { return Tree::leaf(v); }
Tree branch(bool vertical, std::vector<Tree> c, std::vector<double> s)
{
    if (s.empty()) s.assign(c.size(), 1.0);
    return Tree::branch(vertical, std::move(s), std::move(c));
}
Tree h(std::vector<Tree> c, std::vector<double> s = {}) { return branch(false, std::move(c), std::move(s)); }
Tree v(std::vector<Tree> c, std::vector<double> s = {}) { return branch(true, std::move(c), std::move(s)); }

std::optional<Tree> read(const char *json)
{
    return Tree::fromJson(Json::parse(json), [](const Json &pane) -> std::optional<std::string> {
        if (!pane.is_string()) return std::nullopt;
        return pane.get<std::string>();
    });
}

} // namespace

TEST(SplitTree, OperationsGiveTheTreesExpected)
{
    const Tree three = h({leaf("a"), leaf("b"), leaf("c")});
    const Tree two = h({leaf("a"), leaf("b")});
    struct Case {
        const char *name;
        std::function<std::optional<Tree>()> op;
        const char *want; // "none" for no tree
    };
    const Case cases[] = {
        {"remove the middle of three", [&] { return removeLeaf(three, std::string("b")); }, "h(a@0.500,c@0.500)"},
        {"remove one of two leaves the other alone", [&] { return removeLeaf(two, std::string("a")); }, "b"},
        {"remove the only leaf", [&] { return removeLeaf(leaf("a"), std::string("a")); }, "none"},
        {"remove spreads the share in proportion",
         [&] {
             return removeLeaf(h({leaf("a"), leaf("b"), leaf("c")}, {0.5, 0.25, 0.25}), std::string("c"));
         },
         "h(a@0.667,b@0.333)"},
        {"insert right inside a side-by-side branch halves the anchor",
         [&] { return insertBeside(two, std::string("a"), std::string("x"), DropZone::right); },
         "h(a@0.250,x@0.250,b@0.500)"},
        {"insert left puts the new pane first",
         [&] { return insertBeside(two, std::string("b"), std::string("x"), DropZone::left); },
         "h(a@0.500,x@0.250,b@0.250)"},
        {"insert below wraps the anchor in a stacked branch",
         [&] { return insertBeside(two, std::string("a"), std::string("x"), DropZone::bottom); },
         "h(v(a@0.500,x@0.500)@0.500,b@0.500)"},
        {"insert at the center swaps",
         [&] { return insertBeside(two, std::string("a"), std::string("b"), DropZone::center); }, "h(b@0.500,a@0.500)"},
        {"insert beside a missing anchor changes nothing",
         [&] { return insertBeside(two, std::string("q"), std::string("x"), DropZone::top); }, "h(a@0.500,b@0.500)"},
        {"a whole tree goes beside the anchor as one child",
         [&] {
             return insertTreeBeside(leaf("a"), std::string("a"), v({leaf("x"), leaf("y")}), DropZone::right);
         },
         "h(a@0.500,v(x@0.500,y@0.500)@0.500)"},
        {"move onto itself changes nothing",
         [&] { return moveLeaf(three, std::string("a"), std::string("a"), DropZone::left); },
         "h(a@0.333,b@0.333,c@0.333)"},
        {"move to the top of another pane",
         [&] { return moveLeaf(three, std::string("a"), std::string("c"), DropZone::top); },
         "h(b@0.500,v(a@0.500,c@0.500)@0.500)"},
        {"move to the center swaps",
         [&] { return moveLeaf(three, std::string("a"), std::string("c"), DropZone::center); },
         "h(c@0.333,b@0.333,a@0.333)"},
        {"replace a leaf keeps shape and shares",
         [&] {
             return replaceLeaf(h({leaf("a"), leaf("b")}, {3, 1}), std::string("a"), std::string("n"));
         },
         "h(n@0.750,b@0.250)"},
        {"even sizes everywhere",
         [&] {
             return evenSizes(h({leaf("a"), v({leaf("b"), leaf("c")}, {9, 1})}, {1, 3}));
         },
         "h(a@0.500,v(b@0.500,c@0.500)@0.500)"},
        {"divider moved by +0.5 stops at 0.08", [&] { return moveDivider(two, 0, 0.5); }, "h(a@0.920,b@0.080)"},
        {"divider moved by -0.1", [&] { return moveDivider(two, 0, -0.1); }, "h(a@0.400,b@0.600)"},
        {"divider of two thin children does not move",
         [&] {
             return moveDivider(h({leaf("a"), leaf("b"), leaf("c")}, {0.07, 0.07, 0.86}), 0, 0.01);
         },
         "h(a@0.070,b@0.070,c@0.860)"},
        {"divider out of range changes nothing", [&] { return moveDivider(two, 1, 0.2); }, "h(a@0.500,b@0.500)"},
        {"preset side by side",
         [&] {
             return presetLayout<std::string>(LayoutPreset::sideBySide, {"a", "b", "c"});
         },
         "h(a@0.500,b@0.500)"},
        {"preset stacked",
         [&] {
             return presetLayout<std::string>(LayoutPreset::stacked, {"a", "b"});
         },
         "v(a@0.500,b@0.500)"},
        {"preset grid of three",
         [&] {
             return presetLayout<std::string>(LayoutPreset::grid, {"a", "b", "c"});
         },
         "v(h(a@0.500,b@0.500)@0.500,c@0.500)"},
        {"preset grid of four",
         [&] {
             return presetLayout<std::string>(LayoutPreset::grid, {"a", "b", "c", "d"});
         },
         "v(h(a@0.500,b@0.500)@0.500,h(c@0.500,d@0.500)@0.500)"},
        {"preset grid of two",
         [&] {
             return presetLayout<std::string>(LayoutPreset::grid, {"a", "b"});
         },
         "h(a@0.500,b@0.500)"},
        {"preset one large and two",
         [&] {
             return presetLayout<std::string>(LayoutPreset::mainAndTwo, {"a", "b", "c"});
         },
         "h(a@0.600,v(b@0.500,c@0.500)@0.400)"},
        {"preset one large and one",
         [&] {
             return presetLayout<std::string>(LayoutPreset::mainAndTwo, {"a", "b"});
         },
         "h(a@0.600,b@0.400)"},
        {"preset of one pane is a leaf", [&] { return presetLayout<std::string>(LayoutPreset::grid, {"a"}); }, "a"},
        {"grid of two is one row",
         [&] {
             return gridOf<std::string>({"a", "b"});
         },
         "h(a@0.500,b@0.500)"},
        {"grid of five is rows of three and two",
         [&] {
             return gridOf<std::string>({"a", "b", "c", "d", "e"});
         },
         "v(h(a@0.333,b@0.333,c@0.333)@0.500,h(d@0.500,e@0.500)@0.500)"},
        {"grid of seven is rows of three, two and two",
         [&] {
             return gridOf<std::string>({"a", "b", "c", "d", "e", "f", "g"});
         },
         "v(h(a@0.333,b@0.333,c@0.333)@0.333,h(d@0.500,e@0.500)@0.333,h(f@0.500,g@0.500)@0.333)"},
    };
    for (const Case &c : cases) {
        const std::optional<Tree> got = c.op();
        EXPECT_EQ(got ? text(*got) : std::string("none"), c.want) << c.name;
    }
    // Inputs are values: nothing above changed them.
    EXPECT_EQ(text(three), "h(a@0.333,b@0.333,c@0.333)");
    EXPECT_EQ(text(two), "h(a@0.500,b@0.500)");
}

TEST(SplitTree, GridOfSixteenIsFourRowsOfFour)
{
    std::vector<std::string> panes;
    for (int i = 0; i < 16; ++i) panes.push_back(std::to_string(i));
    const Tree grid = gridOf(panes);
    ASSERT_FALSE(grid.isLeaf());
    ASSERT_EQ(grid.children().size(), 4u);
    for (const Tree &row : grid.children()) EXPECT_EQ(row.children().size(), 4u);
    EXPECT_EQ(grid.leaves(), panes);
}

TEST(SplitTree, EdgeZonesAndFills)
{
    struct Zone {
        double x, y;
        DropZone want;
    };
    const Zone zones[] = {{0.5, 0.5, DropZone::left},    {0.9, 0.5, DropZone::right}, {0.5, 0.05, DropZone::top},
                          {0.5, 0.97, DropZone::bottom}, {-3, 0.5, DropZone::left},   {0.1, 0.1, DropZone::left}};
    for (const Zone &z : zones) EXPECT_EQ(edgeZone(z.x, z.y), z.want) << z.x << "," << z.y;
    EXPECT_EQ(panesToFill(1, 4, {2, 5, 1}), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(panesToFill(4, 4, {2}), (std::vector<int>{0}));
}

TEST(SplitTree, JsonReadsWhatItCanAndRefusesTheRest)
{
    struct Case {
        const char *json;
        const char *want;
    };
    const Case cases[] = {
        {R"({"children":[{"pane":"a"}],"sizes":[5]})", "a"},
        {R"({"children":[],"vertical":true})", "none"},
        {R"({"pane":null})", "none"},
        {R"({"vertical":true,"sizes":[2,0,-1],"children":[{"pane":"a"},{"pane":"b"},{"pane":"c"}]})",
         "v(a@0.500,b@0.250,c@0.250)"},
        {R"({"vertical":"yes","children":[{"pane":"a"},{"pane":"b"}]})", "h(a@0.500,b@0.500)"},
        {R"({"children":[{"pane":"a"},{"pane":7},{"pane":"c"}],"sizes":[1,1,3]})", "h(a@0.250,c@0.750)"},
        {R"({"children":[{"pane":"a"},{"pane":"b"}],"sizes":"x"})", "h(a@0.500,b@0.500)"},
        {R"({"children":{"pane":"a"}})", "none"},
        {R"([{"pane":"a"}])", "none"},
        {R"("a")", "none"},
        {R"({"children":[{"children":[{"pane":"a"},{"pane":"b"}],"vertical":true},{"pane":"c"}]})",
         "h(v(a@0.500,b@0.500)@0.500,c@0.500)"},
    };
    for (const Case &c : cases) {
        const std::optional<Tree> got = read(c.json);
        EXPECT_EQ(got ? text(*got) : std::string("none"), c.want) << c.json;
    }
}

TEST(SplitTree, JsonRoundTripRoundsSharesToThreeDecimals)
{
    const Tree tree = v({leaf("a"), h({leaf("b"), leaf("c"), leaf("d")})}, {1, 2});
    const Json json = tree.toJson([](const std::string &value) { return Json(value); });
    EXPECT_EQ(json.dump(),
              R"({"vertical":true,"sizes":[0.333,0.667],"children":[{"pane":"a"},)"
              R"({"vertical":false,"sizes":[0.333,0.333,0.333],"children":[{"pane":"b"},{"pane":"c"},)"
              R"({"pane":"d"}]}]})");
    const std::optional<Tree> back = read(json.dump().c_str());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->leaves(), tree.leaves());
    EXPECT_EQ(text(*back), "v(a@0.333,h(b@0.333,c@0.333,d@0.333)@0.667)");
}
