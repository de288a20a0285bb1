#include "FrameBuilder.h"

#include "terminal/TermFrame.h"

#include <gtest/gtest.h>

using terminal::InputSpan;
using terminal::PromptMark;
using terminal::PromptState;
using terminal::TermFrame;

namespace {

TermFrame decodeOk(const QByteArray &bytes)
{
    QString error;
    auto frame = TermFrame::decode(bytes, &error);
    EXPECT_TRUE(frame.has_value()) << error.toStdString();
    return frame.value_or(TermFrame{});
}

} // namespace

TEST(TermFrameDecode, HeaderFieldsAndAPartialFrame)
{
    auto bytes = FrameBuilder()
                     .header(0, 120, 40, 1, 7, 12, 0x82, 0x0941, 3, 500)
                     .row(5, 1)
                     .run(2, 2, 0x01000001, 0xFF102030, 0, 0x0009)
                     .cell("h")
                     .cell("i")
                     .bytes();
    TermFrame f = decodeOk(bytes);
    EXPECT_FALSE(f.full);
    EXPECT_EQ(f.scrolled, 0);
    EXPECT_EQ(f.cols, 120);
    EXPECT_EQ(f.rows, 40);
    EXPECT_EQ(f.cursorCol, 7);
    EXPECT_EQ(f.cursorRow, 12);
    EXPECT_EQ(f.cursorStyle, 2) << "bit 7 of the cursor style is dropped";
    EXPECT_EQ(f.modes, 0x0941u);
    EXPECT_EQ(f.scrollOffset, 3u);
    EXPECT_EQ(f.scrollback, 500u);
    ASSERT_EQ(f.changedRows.size(), 1u);
    EXPECT_EQ(f.changedRows[0].first, 5);
    const auto &run = f.changedRows[0].second.at(0);
    EXPECT_EQ(run.col, 2);
    EXPECT_EQ(run.fg, 0x01000001u);
    EXPECT_EQ(run.bg, 0xFF102030u);
    EXPECT_EQ(run.attrs, 0x0009);
    ASSERT_EQ(run.cells.size(), 2u);
    EXPECT_EQ(run.cells[1].col, 3);
    EXPECT_EQ(run.cells[1].text, QStringLiteral("i"));
    EXPECT_TRUE(f.marks.empty());
    EXPECT_FALSE(f.inputSpan);
    EXPECT_EQ(f.seq, 0u);
}

TEST(TermFrameDecode, MinimalFrameWithOneTrailingByte)
{
    auto bytes = FrameBuilder().header(0, 80, 24, 0).u8(0).bytes();
    ASSERT_EQ(bytes.size(), 25);
    TermFrame f = decodeOk(bytes);
    EXPECT_TRUE(f.changedRows.empty());
    EXPECT_TRUE(f.marks.empty()) << "the mark count needs two bytes";
    EXPECT_FALSE(f.inputSpan) << "the flag byte is not 1";
    EXPECT_EQ(f.seq, 0u);
}

TEST(TermFrameDecode, FullFrameAndScrollFrame)
{
    TermFrame full = decodeOk(FrameBuilder().header(1, 80, 24, 0).bytes());
    EXPECT_TRUE(full.full);

    auto scroll =
        FrameBuilder().header(2, 80, 24, 1).raw({0xFD, 0xFF, 0xFF, 0xFF}).row(23, 1).run(0, 1).cell("x").bytes();
    TermFrame f = decodeOk(scroll);
    EXPECT_FALSE(f.full);
    EXPECT_EQ(f.scrolled, -3);
    ASSERT_NE(f.changedRow(23), nullptr) << "rows of a scroll frame start at offset 28";
    EXPECT_EQ(f.changedRow(23)->at(0).cells.at(0).text, QStringLiteral("x"));
}

TEST(TermFrameDecode, CellTextsAndColumns)
{
    auto bytes = FrameBuilder()
                     .header(0, 80, 24, 1)
                     .row(0, 2)
                     .run(10, 3)
                     .cell(QString::fromUtf8("界"), 2)
                     .cell(QString(), 0)
                     .cell("a")
                     .run(20, 4)
                     .cellBytes({0xE9})
                     .cellBytes({0xC3, 0x28})
                     .cellBytes({})
                     .cell(QString::fromUtf8("🙂"), 2)
                     .bytes();
    TermFrame f = decodeOk(bytes);
    const auto &runs = *f.changedRow(0);
    EXPECT_EQ(runs[0].cells[0].col, 10);
    EXPECT_EQ(runs[0].cells[1].col, 12) << "a zero-width cell takes no column";
    EXPECT_EQ(runs[0].cells[2].col, 12);
    EXPECT_EQ(runs[1].cells[0].text, QString(QChar(0x00E9))) << "one byte is a Latin-1 character, not UTF-8";
    EXPECT_EQ(runs[1].cells[1].text, QString(QChar(0xFFFD)) + QLatin1Char('(')) << "malformed UTF-8 is replaced";
    EXPECT_TRUE(runs[1].cells[2].text.isEmpty());
    EXPECT_EQ(runs[1].cells[3].text, QString::fromUtf8("🙂"));
    EXPECT_EQ(runs[1].cells[3].width, 2);
}

TEST(TermFrameDecode, AboveRowAndRepeatedRows)
{
    auto bytes = FrameBuilder()
                     .header(0, 80, 24, 4)
                     .row(65535, 1)
                     .run(0, 1)
                     .cell("o")
                     .row(3, 1)
                     .run(0, 1)
                     .cell("a")
                     .row(65535, 1)
                     .run(0, 1)
                     .cell("p")
                     .row(3, 1)
                     .run(0, 1)
                     .cell("b")
                     .bytes();
    TermFrame f = decodeOk(bytes);
    ASSERT_EQ(f.changedRows.size(), 1u);
    EXPECT_EQ(f.changedRow(65535), nullptr);
    EXPECT_EQ(f.changedRow(3)->at(0).cells[0].text, QStringLiteral("b")) << "a later record replaces an earlier one";
    ASSERT_TRUE(f.aboveRow);
    EXPECT_EQ(f.aboveRow->at(0).cells[0].text, QStringLiteral("p")) << "the last above-row record wins";
}

TEST(TermFrameDecode, TailPieces)
{
    struct Case {
        const char *name;
        QByteArray tail;
        std::vector<PromptMark> marks;
        std::optional<InputSpan> span;
        uint32_t seq;
    };
    const std::vector<Case> cases = {
        {"all pieces",
         FrameBuilder().u16(2).u16(4).u8(2).u16(9).u8(7).u8(1).i16(-2).u16(6).i16(3).u32(77).bytes(),
         {{4, PromptState::succeeded}, {9, PromptState::failed}},
         InputSpan{-2, 6, 3},
         77},
        {"mark count larger than the marks sent",
         FrameBuilder().u16(5).u16(1).u8(1).u16(2).u8(0).bytes(),
         {{1, PromptState::running}, {2, PromptState::idle}},
         std::nullopt,
         0},
        {"span flag with only four bytes: they are the sequence",
         FrameBuilder().u16(0).u8(1).u32(0x01020304).bytes(),
         {},
         std::nullopt,
         0x01020304},
        {"other flag: only the flag byte", FrameBuilder().u16(0).u8(2).u32(9).bytes(), {}, std::nullopt, 9},
        {"marks only", FrameBuilder().u16(1).u16(3).u8(3).bytes(), {{3, PromptState::failed}}, std::nullopt, 0},
        {"nothing", QByteArray(), {}, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TermFrame f = decodeOk(FrameBuilder().header(0, 80, 24, 0).bytes() + c.tail);
        EXPECT_EQ(f.marks, c.marks);
        EXPECT_EQ(f.inputSpan, c.span);
        EXPECT_EQ(f.seq, c.seq);
    }
}

TEST(TermFrameDecode, FramesCutShortFailWithoutCrashing)
{
    const QByteArray whole = FrameBuilder()
                                 .header(2, 80, 24, 2)
                                 .i32(1)
                                 .row(0, 1)
                                 .run(0, 2, 1, 2, 3, 4)
                                 .cell("a")
                                 .cell(QString::fromUtf8("é"))
                                 .row(1, 0)
                                 .bytes();
    ASSERT_TRUE(TermFrame::decode(whole));
    // Every cut inside the header or the row records is a failure, never a crash.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        QString error;
        auto frame = TermFrame::decode(QByteArrayView(whole.constData(), cut), &error);
        EXPECT_FALSE(frame.has_value()) << "cut at " << cut;
        EXPECT_FALSE(error.isEmpty());
    }
    // A row count larger than the records sent.
    EXPECT_FALSE(TermFrame::decode(FrameBuilder().header(0, 80, 24, 3).row(0, 0).bytes()));
    // A cell whose text length runs past the end.
    EXPECT_FALSE(
        TermFrame::decode(FrameBuilder().header(0, 80, 24, 1).row(0, 1).run(0, 1).u8(1).u8(200).raw({'a'}).bytes()));
}
