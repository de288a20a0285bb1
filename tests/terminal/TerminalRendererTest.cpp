#include "RowBuilder.h"

#include "terminal/CapsuleColors.h"
#include "terminal/ColourMath.h"
#include "terminal/TerminalRenderer.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace terminal;

namespace {

TermFrame frame(int rows = 24, int cols = 80)
{
    TermFrame f;
    f.cols = cols;
    f.rows = rows;
    f.modes = mode::cursorVisible;
    return f;
}

TermFrame withRow(TermFrame f, int row, const QString &text)
{
    f.changedRows.emplace_back(row, rowOf(text));
    return f;
}

// Paints the grid once so that every row has its cached image.
QImage paint(TerminalRenderer &r, double ratio = 1.0)
{
    const CellMetrics m = r.metrics(ratio);
    QImage image(int(std::ceil(r.cols() * m.width * ratio)), int(std::ceil(r.rows() * m.height * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent); // a theme's translucent background is painted over it
    QPainter p(&image);
    r.paintGrid(p, QSizeF(r.cols() * m.width, r.rows() * m.height), ratio);
    return image;
}

class RendererTest : public ::testing::Test {
protected:
    TerminalRenderer r{TerminalFont{}, TerminalTheme::defaultTheme()};
};

} // namespace

TEST_F(RendererTest, ScrollFrameMovesRowsAndTheirPictures)
{
    r.apply(withRow(withRow(withRow(frame(), 0, QStringLiteral("zero")), 1, QStringLiteral("one")), 5,
                    QStringLiteral("five")));
    paint(r);
    ASSERT_TRUE(r.hasRowPicture(5));
    TermFrame scroll = withRow(withRow(frame(), 22, QStringLiteral("new 22")), 23, QStringLiteral("new 23"));
    scroll.scrolled = -2;
    r.apply(scroll);
    EXPECT_EQ(r.rowText(3), QStringLiteral("five"));
    EXPECT_TRUE(r.hasRowPicture(3)) << "a moved row keeps its picture";
    EXPECT_TRUE(r.rowText(0).isEmpty()) << "rows 0 and 1 left the screen";
    EXPECT_FALSE(r.rowRuns().count(0));
    EXPECT_EQ(r.rowText(22), QStringLiteral("new 22"));
    EXPECT_FALSE(r.hasRowPicture(22));
}

TEST_F(RendererTest, SizeChangesAndFullFrames)
{
    r.apply(withRow(withRow(frame(), 2, QStringLiteral("two")), 21, QStringLiteral("twenty-one")));
    paint(r);
    TermFrame resized = frame(24, 100);
    resized.scrolled = -1;
    r.apply(resized);
    EXPECT_EQ(r.rowPictureCount(), 0u) << "a scroll frame of another size drops all pictures";
    EXPECT_EQ(r.rowText(2), QStringLiteral("two")) << "and does not shift";

    paint(r);
    TermFrame full = frame(24, 100);
    full.full = true;
    r.apply(full);
    EXPECT_EQ(r.rowPictureCount(), 0u);
    EXPECT_EQ(r.rowText(21), QStringLiteral("twenty-one")) << "rows a full frame does not send keep their runs";

    r.apply(frame(20, 100));
    EXPECT_TRUE(r.rowText(21).isEmpty());
    EXPECT_EQ(r.rows(), 20);
}

TEST_F(RendererTest, MarksAndTypedSpanDropOnlyTheirRows)
{
    TermFrame f = frame();
    f.marks = {{3, PromptState::running}};
    r.apply(f);
    paint(r);
    f.marks = {{3, PromptState::succeeded}};
    r.apply(f);
    EXPECT_EQ(r.rowPictureCount(), 24u) << "a new state on the same row drops nothing";
    f.marks = {{4, PromptState::idle}};
    r.apply(f);
    EXPECT_FALSE(r.hasRowPicture(3));
    EXPECT_FALSE(r.hasRowPicture(4));
    EXPECT_TRUE(r.hasRowPicture(5));

    for (bool inputColour : {false, true}) {
        SCOPED_TRACE(inputColour);
        TerminalTheme theme = TerminalTheme::defaultTheme();
        if (inputColour) theme.input = QColor(Qt::yellow);
        TerminalRenderer renderer(TerminalFont{}, theme);
        TermFrame g = frame();
        g.inputSpan = InputSpan{10, 4, 11};
        renderer.apply(g);
        paint(renderer);
        g.inputSpan = InputSpan{12, 0, 12};
        renderer.apply(g);
        for (int row : {10, 11, 12}) EXPECT_EQ(renderer.hasRowPicture(row), !inputColour) << row;
        EXPECT_TRUE(renderer.hasRowPicture(13));
    }
}

// A paint clipped to some rows (a frame's changed rows) or to part of them changes no pixel
// outside its clip, also when it records many rows at once straight onto its image, and every
// pixel inside it.
TEST_F(RendererTest, AClippedPaintChangesOnlyItsClip)
{
    TermFrame f = frame();
    f.full = true;
    for (int row = 0; row < 24; ++row) f = withRow(f, row, QStringLiteral("row %1 of the screen").arg(row));
    r.apply(f);
    const CellMetrics m = r.metrics(1.0);
    const int width = int(r.cols() * m.width), rowHeight = int(m.height), cell = int(m.width), margin = 10;
    QImage image(width + 2 * margin, 24 * rowHeight + 2 * margin, QImage::Format_RGB32);
    const QRgb marker = qRgb(255, 0, 255);
    const QRect clips[] = {
        QRect(0, 3 * rowHeight, width, 12 * rowHeight),                                   // whole rows
        QRect(0, 15 * rowHeight, width, 2 * rowHeight),                                   // a few rows
        QRect(3 * cell, 3 * rowHeight + rowHeight / 2, width - 6 * cell, 11 * rowHeight), // parts of rows
        QRect(0, 0, width, 24 * rowHeight)};                                              // everything
    for (const QRect &clip : clips) {
        SCOPED_TRACE(clip.y());
        image.fill(marker);
        QPainter p(&image);
        p.translate(margin, margin);
        p.setClipRect(clip);
        r.paintGrid(p, QSizeF(width, 24 * m.height), 1.0);
        p.end();
        int inside = 0, outside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool clipped = clip.contains(x - margin, y - margin);
                const bool untouched = image.pixel(x, y) == marker;
                inside += clipped && untouched;
                outside += !clipped && !untouched;
            }
        }
        EXPECT_EQ(inside, 0) << "pixels left unpainted inside the clip";
        EXPECT_EQ(outside, 0) << "pixels painted outside the clip";
        r.apply(f); // every row recorded anew next time
    }
}

TEST_F(RendererTest, FindsThePromptOnTheCursorRow)
{
    TermFrame f = withRow(frame(), 4, QStringLiteral("user@web:~/app$ ls"));
    f.cursorRow = 4;
    f.cursorCol = 18;
    r.apply(f);
    ASSERT_TRUE(r.typedSpan());
    EXPECT_EQ(*r.typedSpan(), (InputSpan{4, 16, 4}));
    EXPECT_EQ(r.knownPrompts(), QStringList{QStringLiteral("user@web")});

    f.inputSpan = InputSpan{4, 17, 5};
    r.apply(f);
    EXPECT_EQ(*r.typedSpan(), (InputSpan{4, 17, 5})) << "a span the frame sends wins";
    f.inputSpan.reset();

    TermFrame alt = f;
    alt.modes |= mode::altScreen;
    r.apply(alt);
    EXPECT_FALSE(r.promptSpan());
    TermFrame back = f;
    back.scrollOffset = 3;
    back.scrollback = 10;
    r.apply(back);
    EXPECT_FALSE(r.promptSpan());

    TerminalRenderer fresh(TerminalFont{}, TerminalTheme::defaultTheme());
    TermFrame left = f;
    left.cursorCol = 10;
    fresh.apply(left);
    EXPECT_FALSE(fresh.promptSpan()) << "cursor left of the prompt's end";
    EXPECT_TRUE(fresh.knownPrompts().isEmpty());

    // A CJK folder name: the typed command starts after the wide characters' columns.
    TermFrame cjk = withRow(frame(), 2, QString::fromUtf8("user@web:~/文档$ "));
    cjk.cursorRow = 2;
    cjk.cursorCol = 17;
    fresh.apply(cjk);
    ASSERT_TRUE(fresh.promptSpan());
    EXPECT_EQ(fresh.promptSpan()->startCol, 17);
}

TEST_F(RendererTest, KeepsTheLastEightPrompts)
{
    for (int i = 1; i <= 9; ++i) {
        TermFrame f = withRow(frame(), 0, QStringLiteral("user%1@host:~$ ").arg(i));
        f.cursorCol = 20;
        r.apply(f);
    }
    ASSERT_EQ(r.knownPrompts().size(), 8);
    EXPECT_EQ(r.knownPrompts().front(), QStringLiteral("user2@host"));
    EXPECT_EQ(r.knownPrompts().back(), QStringLiteral("user9@host"));
}

TEST_F(RendererTest, AboveRowAndPixelOffset)
{
    TermFrame f = frame();
    f.scrollback = 100;
    f.scrollOffset = 5;
    f.aboveRow = rowOf(QStringLiteral("history"));
    r.apply(f);
    r.setPixelOffset(6.0);
    EXPECT_TRUE(r.showsAboveRow());
    TermFrame plain = frame();
    plain.scrollback = 100;
    plain.scrollOffset = 5;
    r.apply(plain);
    ASSERT_TRUE(r.aboveRow()) << "a frame without an above row keeps the old one";
    EXPECT_EQ(r.pixelOffset(), 6.0);
    plain.scrollOffset = 100;
    r.apply(plain);
    EXPECT_EQ(r.pixelOffset(), 0.0) << "scrolled back to the top of the history";
    EXPECT_FALSE(r.showsAboveRow());
}

TEST_F(RendererTest, CoveredSpans)
{
    TermRuns runs = {runOf(QString(12, QLatin1Char('s')), 0, 0, 0, attr::covered),
                     runOf(QString(8, QLatin1Char('p')), 12, 0, 0, attr::covered | attr::personal),
                     runOf(QStringLiteral("xx"), 20)};
    const auto spans = CoveredSpan::of(runs);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], (CoveredSpan{0, 12, false}));
    EXPECT_EQ(spans[1], (CoveredSpan{12, 20, true}));
    EXPECT_EQ(spans[1].toString(), QStringLiteral("CoveredSpan(12..20, personal)"));
    TermFrame f = frame();
    f.changedRows.emplace_back(1, runs);
    r.apply(f);
    EXPECT_EQ(r.coveredAt(13, 1), std::optional<bool>(true));
    EXPECT_EQ(r.coveredAt(20, 1), std::nullopt);
}

TEST_F(RendererTest, PaintsColoursOfRuns)
{
    const TerminalTheme &theme = r.theme();
    const CellMetrics m = r.metrics(1.0);
    auto pixel = [&](const QImage &img, int col, int row) {
        return img.pixelColor(int(col * m.width + m.width / 2), int(row * m.height + m.height / 2)).rgb();
    };
    TermFrame f = frame();
    f.cursorRow = -1;
    // Row 0: a block in bold palette colour 1. Row 1: explicit background, then the default.
    f.changedRows.emplace_back(0,
                               TermRuns{runOf(QString(QChar(0x2588)), 0, 0x01000001, 0, attr::bold),
                                        runOf(QString(QChar(0x2588)), 1, 0xFF123456, 0, attr::bold)});
    f.changedRows.emplace_back(1,
                               TermRuns{runOf(QStringLiteral("  "), 0, 0, 0x01000004),
                                        runOf(QStringLiteral("  "), 2, 0, 0x01000004), runOf(QStringLiteral("  "), 4)});
    f.changedRows.emplace_back(2,
                               TermRuns{runOf(QStringLiteral(" "), 0, 0, 0, attr::inverse),
                                        runOf(QStringLiteral(" "), 1, 0, 0, attr::inverse | attr::dim),
                                        runOf(QStringLiteral(" "), 2, 0, 0, attr::selected)});
    r.apply(f);
    QImage off = paint(r);
    EXPECT_EQ(pixel(off, 0, 0), theme.palette[1].rgb());
    EXPECT_EQ(pixel(off, 1, 0), QColor(0x12, 0x34, 0x56).rgb()) << "direct colours are never brightened";
    r.setBoldBright(true);
    r.invalidate();
    QImage on = paint(r);
    EXPECT_EQ(pixel(on, 0, 0), theme.palette[9].rgb());
    EXPECT_EQ(pixel(on, 1, 0), QColor(0x12, 0x34, 0x56).rgb());

    const int boundary = int(2 * m.width);
    EXPECT_EQ(on.pixelColor(boundary - 1, int(m.height * 1.5)).rgb(), theme.palette[4].rgb());
    EXPECT_EQ(on.pixelColor(boundary, int(m.height * 1.5)).rgb(), theme.palette[4].rgb()) << "no seam between runs";
    EXPECT_EQ(pixel(on, 4, 1), theme.background.rgb()) << "the default background shows the grid's fill";
    EXPECT_EQ(pixel(on, 0, 2), theme.foreground.rgb()) << "inverse fills with the foreground";
    EXPECT_EQ(pixel(on, 1, 2), theme.foreground.rgb()) << "a dim inverse fill is opaque";
    EXPECT_NE(pixel(on, 2, 2), theme.background.rgb()) << "the selection fill lies over the cell";
}

// Default text on any palette background is painted in a colour readable on it, in the dark and
// the light built-in themes alike (a light text on a pastel green was not).
TEST(RendererColours, DefaultTextReadsOnEveryPaletteBackground)
{
    const auto &themes = terminal_theme::loadTerminalThemes();
    ASSERT_FALSE(themes.empty());
    bool light = false, dark = false;
    for (const TerminalTheme &theme : themes) {
        SCOPED_TRACE(theme.name.toStdString());
        (terminal_theme::isLightTheme(theme) ? light : dark) = true;
        TerminalRenderer r{TerminalFont{}, theme};
        const CellMetrics m = r.metrics(1.0);
        TermFrame f = frame(16, 2);
        f.cursorRow = -1;
        // Column 0 a full block in the default colour, column 1 a blank: the text and its fill.
        for (int i = 0; i < 16; ++i)
            f.changedRows.emplace_back(
                i, TermRuns{runOf(QString(QChar(0x2588)) + QLatin1Char(' '), 0, 0, 0x01000000u + uint32_t(i))});
        r.apply(f);
        const QImage image = paint(r);
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            const int y = int(i * m.height + m.height / 2);
            const QColor text = image.pixelColor(int(m.width / 2), y);
            const QColor fill = image.pixelColor(int(m.width * 1.5), y);
            EXPECT_GE(custom_theme::contrast(text, fill), 4.5)
                << text.name().toStdString() << " on " << fill.name().toStdString();
        }
    }
    EXPECT_TRUE(light && dark);
}

TEST_F(RendererTest, GlyphsAreFittedIntoTheirCells)
{
    // Cells: an emoji over 0-1, "H" at 2, a CJK ideograph over 4-5.
    TermFrame f = frame(1, 8);
    f.cursorRow = -1;
    f.changedRows.emplace_back(0, rowOf(QString::fromUtf8("😀H 日")));
    r.apply(f);
    const bool emojiFont = QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji"));
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = paint(r, ratio);
        const CellMetrics m = r.metrics(ratio);
        const QRgb background = r.theme().background.rgb();
        // The box of what was drawn between two columns, in device pixels.
        auto ink = [&](int from, int to) {
            QRect box;
            for (int y = 0; y < image.height(); ++y)
                for (int x = int(from * m.width * ratio); x < int(to * m.width * ratio); ++x)
                    if (image.pixel(x, y) != background) box |= QRect(x, y, 1, 1);
            return box;
        };
        const QRect cells(0, 0, int(8 * m.width * ratio), int(m.height * ratio));
        const QRect letter = ink(2, 4), ideograph = ink(4, 8), everything = ink(0, 8);
        ASSERT_FALSE(letter.isEmpty());
        EXPECT_GE(letter.left(), int(2 * m.width * ratio));
        EXPECT_LT(letter.right(), int(3 * m.width * ratio)) << "a narrow glyph stays in its cell";
        bool solid = false;
        for (int x = letter.left(); x <= letter.right(); ++x)
            solid = solid || image.pixel(x, letter.center().y()) == r.theme().foreground.rgb();
        EXPECT_TRUE(solid) << "fully covered pixels get the run's colour";
        ASSERT_FALSE(ideograph.isEmpty());
        EXPECT_GE(ideograph.left(), int(4 * m.width * ratio));
        EXPECT_LT(ideograph.right(), int(6 * m.width * ratio)) << "a wide glyph stays in its two cells";
        EXPECT_TRUE(cells.contains(everything));
        if (!emojiFont) continue;
        const QRect emoji = ink(0, 2);
        EXPECT_LT(emoji.right(), int(2 * m.width * ratio));
        EXPECT_GE(emoji.height(), 0.8 * m.height * ratio) << "a colour emoji fills the row's height";
        EXPECT_GE(emoji.width(), 0.8 * 2 * m.width * ratio);
    }
}

TEST_F(RendererTest, CursorShapes)
{
    const TerminalTheme &theme = r.theme();
    const CellMetrics m = r.metrics(1.0);
    TermFrame f = withRow(frame(), 1, QString::fromUtf8("a界b"));
    f.cursorRow = 1;
    f.cursorCol = 2; // inside the wide character
    auto cursorImage = [&](int style, bool focused) {
        f.cursorStyle = style;
        r.apply(f);
        QImage image(int(10 * m.width), int(3 * m.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        r.paintCursor(p, true, focused, 1.0);
        return image;
    };
    auto at = [&](const QImage &img, double x, double y) { return img.pixelColor(int(x), int(y)).rgb(); };
    const double top = m.height + 1, left = m.width;
    const QRgb cursor = theme.cursor.rgb();

    QImage bar = cursorImage(2, true);
    EXPECT_EQ(at(bar, left + 0.5, top + 3), cursor);
    EXPECT_NE(at(bar, left + 3.5, top + 3), cursor);
    QImage block = cursorImage(0, true);
    EXPECT_EQ(at(block, left + 2 * m.width - 1, m.height + 1), cursor) << "covers both cells of the wide character";
    QImage hollow = cursorImage(2, false);
    EXPECT_EQ(at(hollow, left, top + 3), cursor);
    EXPECT_NE(at(hollow, left + m.width / 2, m.height + m.height / 2), cursor);
    QImage none = cursorImage(4, true);
    EXPECT_EQ(none.pixelColor(int(left + 1), int(top + 3)).rgb(), QColor(Qt::black).rgb());
    f.scrollOffset = 1;
    f.scrollback = 10;
    QImage scrolled = cursorImage(0, true);
    EXPECT_EQ(at(scrolled, left + 2, top + 3), QColor(Qt::black).rgb()) << "no cursor while scrolled back";
}

TEST_F(RendererTest, MetricsFollowThePixelRatio)
{
    const CellMetrics one = r.metrics(1.0);
    const CellMetrics two = r.metrics(2.0);
    EXPECT_GT(one.width, 5);
    EXPECT_DOUBLE_EQ(two.width * 2, std::floor(two.width * 2));
    EXPECT_DOUBLE_EQ(two.height * 2, std::ceil(two.height * 2));
    EXPECT_LE(two.baseline, two.height);
}

TEST(ParagraphCacheTest, EvictsTheLeastRecentlyUsed)
{
    ParagraphCache cache(3);
    const TerminalFont font;
    cache.get(font, QStringLiteral("a"), false, false);
    cache.get(font, QStringLiteral("b"), false, false);
    cache.get(font, QStringLiteral("c"), false, false);
    cache.get(font, QStringLiteral("a"), false, false);
    cache.get(font, QStringLiteral("d"), false, false);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_FALSE(cache.contains(QStringLiteral("b"), false, false));
    EXPECT_TRUE(cache.contains(QStringLiteral("a"), false, false));
    // An evicted one-character text is shaped anew, not served from a stale entry.
    EXPECT_EQ(cache.get(font, QStringLiteral("b"), false, false).layout->text(), QStringLiteral("b"));
    EXPECT_FALSE(cache.contains(QStringLiteral("c"), false, false));
}

TEST_F(RendererTest, MarksAndScrollBar)
{
    const CellMetrics m = r.metrics(1.0);
    TermFrame f = frame();
    f.marks = {{1, PromptState::failed}};
    f.scrollback = 1000;
    r.apply(f);
    auto marksImage = [&](double gutter) {
        QImage image(20, int(3 * m.height), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        r.paintMarks(p, gutter, 1.0);
        return image;
    };
    auto inked = [](const QImage &img, int x, int y) { return qAlpha(img.pixel(x, y)) > 0; };
    const int middle = int(m.height * 1.5);
    QImage narrow = marksImage(4);
    EXPECT_TRUE(inked(narrow, 0, middle));
    EXPECT_TRUE(inked(narrow, 1, middle));
    EXPECT_FALSE(inked(narrow, 2, middle));
    QImage wide = marksImage(12);
    EXPECT_FALSE(inked(wide, 5, middle));
    EXPECT_TRUE(inked(wide, 6, middle));
    EXPECT_TRUE(inked(wide, 8, middle));
    EXPECT_FALSE(inked(wide, 9, middle));
    EXPECT_EQ(QColor::fromRgba(wide.pixel(7, middle)).rgb(), r.theme().palette[1].rgb()) << "failed: palette colour 1";
    EXPECT_FALSE(inked(wide, 7, int(m.height * 0.5)));

    // 1000 rows of history on 24 rows in a 500-pixel strip: the thumb is its minimum 28,
    // drawn 24 high at the bottom while the view is live.
    QImage strip(20, 500, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    r.paintScrollBar(p, QSizeF(20, 500), 24, 1.0);
    p.end();
    int top = -1, bottom = -1;
    for (int y = 0; y < 500; ++y) {
        if (qAlpha(strip.pixel(14, y)) > 100) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    EXPECT_EQ(top, 474);
    EXPECT_EQ(bottom - top + 1, 24);
}

TEST(CapsuleColorsTest, InkReadsOnTheFill)
{
    TerminalTheme light = TerminalTheme::defaultTheme();
    light.background = QColor(0xF7, 0xF4, 0xEE);
    for (const TerminalTheme &theme : {TerminalTheme::defaultTheme(), light}) {
        for (bool personal : {false, true}) {
            const CapsuleColors c = CapsuleColors::of(theme, personal);
            EXPECT_GE(custom_theme::contrast(c.ink, c.fill), 4.5);
            EXPECT_EQ(c.fill.alpha(), 255);
            EXPECT_EQ(c.border.alpha(), 255);
        }
    }
    const CapsuleColors secret = CapsuleColors::of(TerminalTheme::defaultTheme(), false);
    const CapsuleColors personal = CapsuleColors::of(TerminalTheme::defaultTheme(), true);
    EXPECT_GT(personal.ink.blue(), personal.ink.red()) << "personal data is blue";
    EXPECT_GT(secret.ink.red(), secret.ink.blue()) << "secrets are amber";
}

// A full redraw records its rows on helper threads from what is cached; rows that need shaping
// or font drawing are recorded afterwards on the main thread. Both must look exactly like rows
// recorded one at a time, in any mix of attributes, widths and glyph kinds.
TEST(RowRecordingTest, RowsRecordedTogetherMatchRowsRecordedOneByOne)
{
    const QString texts[] = {
        QStringLiteral("user@host:~$ ls -la"),        QStringLiteral("The quick brown fox 0123456789"),
        QString::fromUtf8("漢字かな交じり文 ＡＢＣ"), QString::fromUtf8("emoji 😀 👍🏽 ✨ ok"),
        QString::fromUtf8("box ─│┌┐└┘ █▓▒░ ⣿"),       QString::fromUtf8("e\u0301 a\u0308 Ελληνικά")};
    const uint16_t attrs[] = {0,
                              attr::bold,
                              attr::italic,
                              attr::bold | attr::italic,
                              attr::underline | attr::bold,
                              attr::curlyUnderline,
                              attr::inverse,
                              attr::dim,
                              attr::selected,
                              attr::covered};
    std::vector<std::pair<int, TermRuns>> rows;
    for (int row = 0; row < 24; ++row) {
        TermRun run = runOf(texts[row % 6], 0, row % 3 ? 0x01000000u | uint32_t(row % 16) : 0,
                            row % 4 == 1 ? 0xFF203040u : 0, attrs[row % 10]);
        // The same text in the same colour, once bold and once not: the cache must keep them apart.
        TermRun tail = runOf(QStringLiteral(" same"), 40, 0x01000002u, 0, row % 2 ? attr::bold : 0);
        rows.emplace_back(row, TermRuns{run, tail});
    }
    for (double ratio : {1.0, 2.0}) {
        TerminalRenderer together{TerminalFont{}, TerminalTheme::defaultTheme()};
        TermFrame full = frame();
        full.full = true;
        full.changedRows = rows;
        together.apply(full);
        const QImage cold = paint(together, ratio);
        together.apply(full); // every picture dropped, every shape and coverage cached
        const QImage warm = paint(together, ratio);

        TerminalRenderer oneByOne{TerminalFont{}, TerminalTheme::defaultTheme()};
        oneByOne.apply(frame());
        paint(oneByOne, ratio);
        for (const auto &row : rows) {
            TermFrame one = frame();
            one.changedRows = {row};
            oneByOne.apply(one);
            paint(oneByOne, ratio);
        }
        const QImage expected = paint(oneByOne, ratio);
        EXPECT_TRUE(cold == expected) << "ratio " << ratio << ", rows first seen";
        EXPECT_TRUE(warm == expected) << "ratio " << ratio << ", rows from the caches";
    }
}

// Glyphs over background nothing else has drawn on are copied from ready-blended tiles. A screen
// painted that way, cold and from warm tiles, on the helper threads and one row at a time, must
// match the same screen blended glyph by glyph: overhanging italics, backgrounds changing under
// a glyph, dim colours, combining marks, drawn box glyphs and emoji between letters, a theme
// whose background is not opaque, and the colours of a glyph swapped between two frames.
TEST(GlyphTileTest, TiledRowsMatchBlendedRows)
{
    const QString word = QStringLiteral("fjWM|yg_");
    auto screen = [&](bool swapped) {
        TermFrame f = frame(12, 60);
        f.full = true;
        f.cursorRow = -1;
        const uint32_t red = 0x01000001, blue = 0x01000004, white = 0x0100000F, grey = 0xFF808890;
        const uint32_t fg = swapped ? blue : red, bg = swapped ? red : blue;
        std::vector<TermRuns> rows = {
            {runOf(word, 0, fg, 0, attr::italic), runOf(word, 8, white, 0, attr::italic | attr::bold)},
            {runOf(word, 0, fg, bg), runOf(word, 8, fg, 0), runOf(word, 16, fg, grey)},
            {runOf(word, 0, white, 0, attr::dim), runOf(word, 8, white, bg, attr::dim)},
            {runOf(QString::fromUtf8("e\u0301a\u0308o\u0302"), 0, fg), runOf(QStringLiteral("Wq"), 3, white, bg)},
            {runOf(QString::fromUtf8("│x│╭─╮W▌y"), 0, fg), runOf(word, 9, fg, bg)},
            {runOf(QString::fromUtf8("ab😀cd漢字"), 0, white), runOf(word, 10, fg)},
        };
        // Each glyph in alternating backgrounds, so that backgrounds change under its ink.
        TermRuns striped;
        for (int i = 0; i < 16; ++i) striped.push_back(runOf(word.mid(i % 8, 1), i, fg, i % 2 ? bg : 0));
        rows.push_back(striped);
        for (int row = 0; row < 12; ++row) f.changedRows.emplace_back(row, rows[size_t(row) % rows.size()]);
        return f;
    };
    TerminalTheme clear = TerminalTheme::defaultTheme();
    clear.background.setAlpha(200);
    for (const TerminalTheme &theme : {TerminalTheme::defaultTheme(), clear}) {
        for (double ratio : {1.0, 1.25, 2.0}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", background alpha " << theme.background.alpha());
            TerminalRenderer tiled{TerminalFont{}, theme};
            TerminalRenderer blended{TerminalFont{}, theme};
            blended.setGlyphTiles(false);
            for (bool swapped : {false, true}) {
                const TermFrame f = screen(swapped);
                blended.apply(f);
                const QImage expected = paint(blended, ratio);
                for (int round = 0; round < 3; ++round) { // tiles missing, wanted, then ready
                    tiled.apply(f);
                    EXPECT_TRUE(paint(tiled, ratio) == expected) << "swapped " << swapped << ", round " << round;
                }
                // One row at a time: recorded on the main thread, making its tiles as it goes.
                for (const auto &row : f.changedRows) {
                    TermFrame one = f;
                    one.full = false;
                    one.changedRows = {row};
                    tiled.apply(one);
                }
                EXPECT_TRUE(paint(tiled, ratio) == expected) << "swapped " << swapped << ", rows one by one";
            }
            EXPECT_GT(tiled.paragraphs().tileCount(), 0u) << "the painter made tiles";
        }
    }
}
