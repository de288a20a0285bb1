// Paints box drawing, block elements and a colourful screen into PNG files in the build tree, so
// that a person can look at them; the checks here only make sure the pictures were made.
#include "RowBuilder.h"

#include "terminal/Glyphs.h"
#include "terminal/TerminalRenderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace terminal;

namespace {

QString outputPath(const char *name)
{
    return QDir(QStringLiteral(QV_TEST_OUTPUT_DIR)).filePath(QString::fromLatin1(name));
}

TermRun styled(const QString &text, int col, uint32_t fg, uint32_t bg = 0, uint16_t attrs = 0, uint32_t line = 0)
{
    TermRun run = runOf(text, col, fg, bg, attrs);
    run.lineColor = line;
    return run;
}

uint32_t pal(int i) { return 0x01000000u | uint32_t(i); }
uint32_t rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r << 16 | g << 8 | b); }

// Lays text runs along a row: each part starts where the previous one ended.
class Line {
public:
    Line &add(const QString &text, uint32_t fg = 0, uint32_t bg = 0, uint16_t attrs = 0, uint32_t line = 0)
    {
        TermRun run = styled(text, _col, fg, bg, attrs, line);
        for (const TermCell &c : run.cells) _col = c.col + c.width;
        _runs.push_back(std::move(run));
        return *this;
    }
    Line &to(int col)
    {
        _col = col;
        return *this;
    }
    TermRuns runs() const { return _runs; }

private:
    int _col = 0;
    TermRuns _runs;
};

} // namespace

TEST(Screenshots, BoxDrawingAndBlocks)
{
    const double ratio = 2.0;
    const int w = 14, h = 28, perRow = 48;
    std::vector<char32_t> cps;
    for (char32_t cp = 0x2500; cp <= 0x257F; ++cp) cps.push_back(cp);
    for (char32_t cp = 0x2580; cp <= 0x259F; ++cp) cps.push_back(cp);
    for (char32_t cp : {0x2800, 0x2801, 0x2803, 0x2807, 0x280F, 0x281F, 0x283F, 0x287F, 0x28FF, 0x28AA, 0x2855})
        cps.push_back(cp);
    for (char32_t cp = 0xE0B0; cp <= 0xE0B3; ++cp) cps.push_back(cp);
    const char16_t *frames[] = {
        u"╔══╦══╗ ┌──┬──┐ ┏━━┳━━┓ ╒══╤══╕ ╓──╥──╖ ╭──┬──╮", u"║  ║  ║ │  │  │ ┃  ┃  ┃ │  │  │ ║  ║  ║ │  │  │",
        u"╠══╬══╣ ├──┼──┤ ┣━━╋━━┫ ╞══╪══╡ ╟──╫──╢ ├──┼──┤", u"║  ║  ║ │  │  │ ┃  ┃  ┃ │  │  │ ║  ║  ║ │  │  │",
        u"╚══╩══╝ └──┴──┘ ┗━━┻━━┛ ╘══╧══╛ ╙──╨──╜ ╰──┴──╯", u"▁▂▃▄▅▆▇█▉▊▋▌▍▎▏ ░░▒▒▓▓██ ▖▗▘▙▚▛▜▝▞▟ ▀▔▕▐",
    };
    const int glyphRows = int((cps.size() + perRow - 1) / perRow);
    const int frameRows = int(std::size(frames));
    QImage image(int(perRow * w * ratio), int((glyphRows * 2 + 1 + frameRows) * h * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x22, 0x29, 0x32));
    QPainter p(&image);
    const QColor ink(0xE9, 0xCF, 0xA6);
    for (size_t i = 0; i < cps.size(); ++i) {
        const int col = int(i % perRow), row = int(i / perRow) * 2;
        p.fillRect(QRectF(col * w, row * h, w, h), QColor(0x2C, 0x34, 0x3F));
        // Dashed lines and diagonals come from the font; their cells stay empty here.
        if (glyphs::isCustomGlyph(cps[i])) glyphs::drawCustomGlyph(p, cps[i], ink, col * w, row * h, w, h, ratio);
    }
    const int top = glyphRows * 2 + 1;
    for (int r = 0; r < frameRows; ++r) {
        const QString text = QString::fromUtf16(frames[r]);
        int col = 0;
        for (char32_t cp : text.toUcs4()) {
            if (glyphs::isCustomGlyph(cp))
                glyphs::drawCustomGlyph(p, cp, QColor(0x8E, 0xAB, 0xD0), col * w, (top + r) * h, w, h, ratio);
            ++col;
        }
    }
    p.end();
    ASSERT_TRUE(image.save(outputPath("terminal-glyphs.png")));
}

TEST(Screenshots, ColourfulScreen)
{
    const double ratio = 2.0;
    TerminalTheme theme = TerminalTheme::defaultTheme();
    theme.input = QColor(0xF2, 0xC9, 0x7D);
    TerminalRenderer r(TerminalFont{}, theme);
    r.setBoldBright(true);
    const int cols = 80, rows = 24;
    TermFrame f;
    f.cols = cols;
    f.rows = rows;
    f.full = true;
    f.modes = mode::cursorVisible;
    std::vector<TermRuns> lines(rows);
    lines[0] = rowOf(QStringLiteral("user@web-1:~/app$ ls --color"));
    lines[1] = Line()
                   .add(QStringLiteral("build"), pal(4), 0, attr::bold)
                   .to(12)
                   .add(QStringLiteral("deploy.sh"), pal(2), 0, attr::bold)
                   .to(26)
                   .add(QStringLiteral("README.md"))
                   .to(40)
                   .add(QStringLiteral("archive.tar.gz"), pal(1), 0, attr::bold)
                   .to(58)
                   .add(QStringLiteral("link"), pal(6), 0, attr::bold)
                   .add(QStringLiteral(" -> "), 0)
                   .add(QStringLiteral("/opt/app"), pal(6))
                   .runs();
    lines[2] = Line()
                   .add(QStringLiteral("bold"), 0, 0, attr::bold)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("dim"), 0, 0, attr::dim)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("italic"), 0, 0, attr::italic)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("underline"), 0, 0, attr::underline)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("double"), 0, 0, attr::doubleUnderline)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("curly"), 0, 0, attr::curlyUnderline, rgb(0xE0, 0x60, 0x60))
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("dotted"), 0, 0, attr::dottedUnderline)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("dashed"), 0, 0, attr::dashedUnderline)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("strike"), 0, 0, attr::strike)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("inverse"), 0, 0, attr::inverse)
                   .add(QStringLiteral(" "))
                   .add(QStringLiteral("selected"), 0, 0, attr::selected)
                   .runs();
    {
        Line l;
        for (int i = 0; i < 16; ++i) l.add(QStringLiteral("    "), 0, pal(i));
        l.add(QStringLiteral(" 16 colours"));
        lines[3] = l.runs();
        Line normal, bright;
        for (int i = 0; i < 8; ++i) normal.add(QStringLiteral("Text%1 ").arg(i), pal(i));
        for (int i = 0; i < 8; ++i) bright.add(QStringLiteral("Bold%1 ").arg(i), pal(i), 0, attr::bold);
        lines[4] = normal.runs();
        lines[5] = bright.runs();
        Line cube, ramp;
        for (int i = 16; i < 88; ++i) cube.add(QStringLiteral(" "), 0, pal(i));
        for (int i = 232; i < 256; ++i) ramp.add(QStringLiteral("   "), 0, pal(i));
        lines[6] = cube.runs();
        lines[7] = ramp.runs();
        Line truecolour;
        for (int i = 0; i < 80; ++i) truecolour.add(QStringLiteral(" "), 0, rgb(255 - i * 3, i * 3, 128));
        lines[8] = truecolour.runs();
    }
    lines[9] =
        Line()
            .add(QString::fromUtf8(
                "CJK: 日本語のテキスト 中文 한국어  Emoji: 👍🏽 🇫🇷 👨‍👩‍👧 ✨  Greek: αβγ  Cyrillic: привет"))
            .runs();
    lines[10] = Line()
                    .add(QString::fromUtf8(" user "), pal(0), pal(4))
                    .add(QString(QChar(0xE0B0)), pal(4), pal(2))
                    .add(QString::fromUtf8(" ~/src "), pal(0), pal(2))
                    .add(QString(QChar(0xE0B0)), pal(2))
                    .add(QStringLiteral("  password: "))
                    .add(QStringLiteral("hunter2hunter"), 0, 0, attr::covered)
                    .add(QStringLiteral("  mail: "))
                    .add(QStringLiteral("ann@example.org"), 0, 0, attr::covered | attr::personal)
                    .add(QStringLiteral("  pin: "))
                    .add(QStringLiteral("9"), 0, 0, attr::covered)
                    .runs();
    lines[12] = rowOf(QString::fromUtf8("┌─ htop ──────────────┐ ╔═ status ══════╗  CPU ▕▉▉▉▉▉▉▌   ▏ 71%  ⣿⣷⣶⣤⣀"));
    lines[13] = rowOf(QString::fromUtf8("│ load  ▁▂▃▅▇█▇▅▃▂▁   │ ║ ok   ░▒▓█     ║  MEM ▕▉▉▉▍      ▏ 38%  ╭──╮"));
    lines[14] = rowOf(QString::fromUtf8("└─────────────────────┘ ╚═══════════════╝                          ╰──╯"));
    lines[16] = rowOf(QString::fromUtf8("(venv) [root@db1 /etc]# systemctl status nginx"));
    lines[17] = Line()
                    .add(QString::fromUtf8("● "), pal(2), 0, attr::bold)
                    .add(QStringLiteral("nginx.service - A high performance web server"))
                    .runs();
    lines[18] = Line()
                    .add(QStringLiteral("     Active: "))
                    .add(QStringLiteral("active (running)"), pal(2), 0, attr::bold)
                    .add(QStringLiteral(" since Mon; 3 days ago"))
                    .runs();
    lines[20] = rowOf(QString::fromUtf8("user@web-1:~/文档$ git status"));
    lines[22] = rowOf(QStringLiteral("user@web-1:~/app$ echo typed in the input colour"));
    for (int i = 0; i < rows; ++i)
        if (!lines[size_t(i)].empty()) f.changedRows.emplace_back(i, lines[size_t(i)]);
    f.marks = {
        {0, PromptState::succeeded}, {16, PromptState::failed}, {20, PromptState::idle}, {22, PromptState::running}};
    f.cursorRow = 22;
    f.cursorCol = 48;
    f.scrollback = 400;
    r.apply(f);

    const CellMetrics m = r.metrics(ratio);
    const double gutter = 12;
    const QSizeF grid(cols * m.width, rows * m.height);
    QImage image(int((grid.width() + gutter + 12) * ratio), int(grid.height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(theme.background);
    QPainter p(&image);
    p.translate(gutter, 0);
    r.paintGrid(p, grid, ratio);
    r.paintCursor(p, true, true, ratio, QString());
    p.translate(-gutter, 0);
    r.paintMarks(p, gutter, ratio);
    p.translate(gutter, 0);
    r.paintScrollBar(p, QSizeF(grid.width() + 12, grid.height()), rows, ratio);
    p.end();
    ASSERT_TRUE(image.save(outputPath("terminal-screen.png")));
    EXPECT_EQ(r.rowPictureCount(), size_t(rows));
}
