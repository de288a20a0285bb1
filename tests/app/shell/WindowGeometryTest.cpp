// Where windows go: the drop hit test, which screen holds a frame, fitting saved frames to the
// present screens and tiling windows over a screen.
#include "app/shell/WindowManagerChannel.h"
#include "app/shell/WindowManagerGeometry.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace shell;

namespace {

ChannelFrame frame(double x, double y, double w, double h) { return {x, y, w, h}; }

vault::SavedFrame saved(double x, double y, double w, double h, std::optional<QString> monitor = std::nullopt)
{
    vault::SavedFrame f;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    f.monitor = std::move(monitor);
    return f;
}

} // namespace

TEST(WindowGeometry, DropPlaceAtFindsTheWindowUnderThePoint)
{
    const std::optional<ChannelFrame> main = frame(0, 0, 1000, 800);
    const std::vector<std::optional<ChannelFrame>> windows = {frame(100, 100, 300, 200), std::nullopt,
                                                              frame(300, 200, 400, 400)};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        std::optional<ChannelFrame> main;
        std::vector<std::optional<ChannelFrame>> windows;
        double x, y;
        DropPlace expected;
    } cases[] = {
        {"inside the first window", main, windows, 150, 150, {false, 0}},
        {"where two overlap, the first listed wins", main, windows, 350, 250, {false, 0}},
        {"only the third", main, windows, 600, 500, {false, 2}},
        {"the left and top edges count", main, windows, 100, 100, {false, 0}},
        {"the right and bottom edges count", main, windows, 400, 300, {false, 0}},
        {"over the main window only", main, windows, 900, 50, {true, std::nullopt}},
        {"the main window's far edge", main, windows, 1000, 800, {true, std::nullopt}},
        {"outside everything", main, windows, 1001, 50, {}},
        {"no main frame known", std::nullopt, windows, 900, 50, {}},
        {"a window without frames is a gap", main, {std::nullopt, frame(0, 0, 50, 50)}, 10, 10, {false, 1}},
        {"a missing width never holds", main, {ChannelFrame{0.0, 0.0, std::nullopt, 100.0}}, 10, 10, {true, {}}},
        {"NaN never holds", std::nullopt, {frame(nan, 0, 100, 100)}, 10, 10, {}},
        {"no windows at all", std::nullopt, {}, 10, 10, {}},
    };
    for (const Case &c : cases) EXPECT_EQ(dropPlaceAt(c.main, c.windows, c.x, c.y), c.expected) << c.what;
}

TEST(WindowGeometry, FramesFromTheChannelKeepOnlyNumbers)
{
    EXPECT_FALSE(WindowManagerChannel::frameFromAnswer(QVariant()));
    EXPECT_FALSE(WindowManagerChannel::frameFromAnswer(QVariantList{1, 2}));
    const auto mixed = WindowManagerChannel::frameFromAnswer(
        QVariantMap{{"x", 10}, {"y", qint64(20)}, {"w", 30.5}, {"h", QStringLiteral("40")}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->x, 10);
    EXPECT_EQ(mixed->y, 20);
    EXPECT_EQ(mixed->w, 30.5);
    EXPECT_FALSE(mixed->h) << "a text is not a number";
    EXPECT_FALSE(mixed->contains(15, 25));
    EXPECT_FALSE(WindowManagerChannel::savedFrame(*mixed));
}

TEST(WindowGeometry, ScreenOfTakesTheLargestOverlap)
{
    const std::vector<ScreenInfo> screens = {{"left", 0, 0, 1000, 800}, {"right", 1000, 0, 1000, 800}};
    EXPECT_EQ(screenOf(saved(900, 100, 400, 300), screens)->name, "right") << "300 wide on the right, 100 on the left";
    EXPECT_EQ(screenOf(saved(800, 100, 400, 300), screens)->name, "left") << "equal overlap: the first wins";
    EXPECT_FALSE(screenOf(saved(3000, 3000, 100, 100), screens)) << "outside every screen";
    EXPECT_FALSE(screenOf(saved(0, 0, 100, 100), {}));
}

TEST(WindowGeometry, PlaceFrameFitsSavedFramesToThePresentScreens)
{
    const std::vector<ScreenInfo> two = {{"main", 0, 0, 1440, 900}, {"side", 1440, 0, 1920, 1080}};
    struct Case {
        const char *what;
        vault::SavedFrame in;
        std::vector<ScreenInfo> screens;
        vault::SavedFrame out;
    } cases[] = {
        {"no screens: unchanged", saved(5, 6, 70, 80), {}, saved(5, 6, 70, 80)},
        {"its own screen by name", saved(10, 20, 800, 600, "side"), two, saved(1440, 20, 800, 600, "side")},
        {"a gone screen overlapping the second by 5,000 square points goes to the first",
         saved(1390, 100, 100, 100, "gone"), two, saved(1120, 100, 320, 240, "main")},
        {"a small frame grows to 320 by 240", saved(50, 50, 200, 100), two, saved(50, 50, 320, 240, "main")},
        {"larger than its screen: the screen's size at its corner", saved(1500, 10, 5000, 5000, "side"), two,
         saved(1440, 0, 1920, 1080, "side")},
        {"mostly on the second screen", saved(1500, 100, 800, 600), two, saved(1500, 100, 800, 600, "side")},
    };
    for (const Case &c : cases) {
        const vault::SavedFrame got = placeFrame(c.in, c.screens);
        EXPECT_EQ(got.x, c.out.x) << c.what;
        EXPECT_EQ(got.y, c.out.y) << c.what;
        EXPECT_EQ(got.w, c.out.w) << c.what;
        EXPECT_EQ(got.h, c.out.h) << c.what;
        EXPECT_EQ(got.monitor, c.out.monitor) << c.what;
    }
    // A screen smaller than the least size keeps the least size rather than failing.
    const vault::SavedFrame tiny = placeFrame(saved(0, 0, 500, 500), {{"tiny", 0, 0, 200, 100}});
    EXPECT_EQ(tiny.w, 320);
    EXPECT_EQ(tiny.h, 240);
}

TEST(WindowGeometry, TileOverFillsAGridRowByRow)
{
    const ScreenInfo screen{"main", 0, 0, 1000, 800};
    EXPECT_TRUE(tileOver(screen, 0).empty());
    const auto one = tileOver(screen, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].x, 8);
    EXPECT_EQ(one[0].y, 8);
    EXPECT_EQ(one[0].w, 984);
    EXPECT_EQ(one[0].h, 784);
    EXPECT_EQ(one[0].monitor, "main");
    const auto four = tileOver(screen, 4);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].x, 8 + 488 + 8);
    EXPECT_EQ(four[3].y, 8 + 388 + 8);
    EXPECT_EQ(four[3].w, 488);
    const auto five = tileOver(screen, 5);
    ASSERT_EQ(five.size(), 5u) << "3 columns, 2 rows, the last row partly empty";
    EXPECT_DOUBLE_EQ(five[4].w, (1000 - 4 * 8) / 3.0);
    EXPECT_DOUBLE_EQ(five[4].h, (800 - 3 * 8) / 2.0);
    EXPECT_DOUBLE_EQ(five[4].x, 8 + five[4].w + 8);
    EXPECT_DOUBLE_EQ(five[3].y, five[4].y);
}

TEST(WindowGeometry, WindowTitles)
{
    EXPECT_EQ(windowTitle(std::nullopt), "Quorvane");
    EXPECT_EQ(windowTitle(QStringLiteral("db")), "Quorvane: db");
}
