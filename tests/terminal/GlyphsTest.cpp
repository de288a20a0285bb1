#include "terminal/Glyphs.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace terminal::glyphs;

namespace {

constexpr int cellW = 10;
constexpr int cellH = 20;

// Draws the code points side by side, one cell each, white on transparent, at ratio 1.
QImage draw(std::initializer_list<char32_t> codePoints, double ratio = 1.0, int w = cellW, int h = cellH)
{
    QImage image(int(w * ratio * codePoints.size()), int(h * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    int i = 0;
    for (char32_t cp : codePoints) drawCustomGlyph(p, cp, Qt::white, i++ * w, 0, w, h, ratio);
    return image;
}

bool inked(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

int inkedRun(const QImage &image, int x, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y) n += inked(image, x, y);
    return n;
}

} // namespace

TEST(CustomGlyphs, WhichCodePoints)
{
    for (char32_t cp : {0x2500, 0x2503, 0x250C, 0x254B, 0x2550, 0x256C, 0x256D, 0x2570, 0x2574, 0x257F, 0x2580, 0x259F,
                        0x2800, 0x28FF, 0xE0B0, 0xE0B3})
        EXPECT_TRUE(isCustomGlyph(cp)) << std::hex << uint32_t(cp);
    for (char32_t cp : {0x2504, 0x250B, 0x254C, 0x254F, 0x2571, 0x2573, 0x25A0, 0xE0B4, 0x41})
        EXPECT_FALSE(isCustomGlyph(cp)) << std::hex << uint32_t(cp);
}

TEST(CustomGlyphs, LineThicknessFollowsTheCellAndRatio)
{
    // Cell 8 wide at ratio 2: light 1 logical pixel (2 device), heavy 2 (4 device).
    QImage light = draw({0x2502}, 2.0, 8, 16);
    QImage heavy = draw({0x2503}, 2.0, 8, 16);
    int lightWidth = 0, heavyWidth = 0;
    for (int x = 0; x < 16; ++x) {
        lightWidth += inked(light, x, 4);
        heavyWidth += inked(heavy, x, 4);
    }
    EXPECT_EQ(lightWidth, 2);
    EXPECT_EQ(heavyWidth, 4);
    // Cell 20 wide at ratio 2: light is 2.5 logical pixels, 5 device pixels.
    QImage wide = draw({0x2500}, 2.0, 20, 40);
    EXPECT_EQ(inkedRun(wide, 5, 0, 80), 5);
}

TEST(CustomGlyphs, AdjacentCrossesJoin)
{
    QImage image = draw({0x253C, 0x253C});
    const int cy = cellH / 2;
    for (int x = 0; x < 2 * cellW; ++x) EXPECT_TRUE(inked(image, x, cy) || inked(image, x, cy - 1)) << x;
}

TEST(CustomGlyphs, DoubleLinesJoinAsOutlines)
{
    // With a light stroke of 1 pixel the strokes of a double line lie one pixel either side of the
    // centre, on columns cx-1 and cx+1 and rows cy-1 and cy+1.
    const int cx = cellW / 2, cy = cellH / 2;
    struct Probe {
        int dx, dy;
        bool ink;
    };
    struct Case {
        const char *name;
        char32_t cp;
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        {"╔ outer corner filled, no stroke crossing into the corner",
         0x2554,
         {{-1, -1, true},
          {0, +1, false},
          {+1, +1, true},
          {-2, -1, false},
          {-1, -2, false},
          {0, -1, true},
          {-1, 0, true}}},
        {"╝ mirrors it", 0x255D, {{+1, +1, true}, {0, -1, false}, {-1, -1, true}, {+2, +1, false}}},
        {"╬ four inner corners, nothing at the centre",
         0x256C,
         {{0, 0, false},
          {0, -1, false},
          {0, +1, false},
          {-1, 0, false},
          {+1, 0, false},
          {-1, -1, true},
          {+1, +1, true}}},
        {"╦ top stroke runs straight through", 0x2566, {{0, -1, true}, {0, +1, false}, {-1, +1, true}, {+1, +1, true}}},
        {"╠ outer stroke runs straight through",
         0x2560,
         {{-1, 0, true}, {+1, 0, false}, {+1, -1, true}, {+1, +1, true}}},
        {"╤ single line hangs from the lower stroke",
         0x2564,
         {{0, -1, true}, {0, +1, true}, {0, 0, false}, {0, +3, true}}},
        {"╟ single arm stops at the near stroke", 0x255F, {{0, 0, false}, {+1, 0, true}, {+3, 0, true}}},
        {"═ both strokes straight", 0x2550, {{0, -1, true}, {0, +1, true}, {0, 0, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = draw({c.cp});
        for (const Probe &p : c.probes)
            EXPECT_EQ(inked(image, cx + p.dx, cy + p.dy), p.ink) << "at " << p.dx << "," << p.dy;
    }
}

TEST(CustomGlyphs, BlocksShadesAndBraille)
{
    QImage full = draw({0x2588});
    EXPECT_TRUE(inked(full, 0, 0));
    EXPECT_TRUE(inked(full, cellW - 1, cellH - 1));

    QImage eighth = draw({0x258F}, 1.0, 16, 16);
    EXPECT_TRUE(inked(eighth, 1, 8));
    EXPECT_FALSE(inked(eighth, 2, 8));

    QImage shade = draw({0x2592});
    EXPECT_NEAR(qAlpha(shade.pixel(5, 5)), 128, 2);

    QImage lowerHalf = draw({0x2584});
    EXPECT_FALSE(inked(lowerHalf, 5, cellH / 2 - 1));
    EXPECT_TRUE(inked(lowerHalf, 5, cellH / 2));

    QImage quadrants = draw({0x259A}); // upper left and lower right
    EXPECT_TRUE(inked(quadrants, 2, 2));
    EXPECT_FALSE(inked(quadrants, 7, 2));
    EXPECT_TRUE(inked(quadrants, 7, 17));

    QImage one = draw({0x2801}, 1.0, 16, 32);
    QImage all = draw({0x28FF}, 1.0, 16, 32);
    auto dot = [](int col, int row) { return QPoint(int((col * 0.4 + 0.3) * 16), int((row * 0.25 + 0.125) * 32)); };
    EXPECT_TRUE(inked(one, dot(0, 0).x(), dot(0, 0).y()));
    EXPECT_FALSE(inked(one, dot(1, 3).x(), dot(1, 3).y()));
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 4; ++row) EXPECT_TRUE(inked(all, dot(col, row).x(), dot(col, row).y()));
}

TEST(CustomGlyphs, PowerlineSpansItsBox)
{
    QImage image(2 * cellW, cellH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawCustomGlyph(p, 0xE0B0, Qt::white, 0, 0, 2 * cellW, cellH, 1.0);
    p.end();
    EXPECT_TRUE(inked(image, 2 * cellW - 2, cellH / 2)) << "the tip reaches the second cell";
    EXPECT_FALSE(inked(image, 2 * cellW - 2, 1));
}
