// The screenshot probes catch what they are for: a text in its background's colour, a card in
// the colour around it, a widget cut by the window's edge or laid over another, a text under a
// sheet left out, and a blank picture.
#include "tests/support/Picture.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

QLabel *label(QWidget *parent, const QString &text, const QColor &ink, const QColor &fill, const QRect &at)
{
    auto *l = new QLabel(text, parent);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Window, fill);
    l->setPalette(palette);
    l->setAutoFillBackground(true);
    l->setGeometry(at);
    l->show();
    return l;
}

struct Page {
    QWidget window;
    Page()
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x26, 0x2e));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();
    }
    QImage shot() { return window.grab().toImage(); }
};

TEST(Picture, ATextInItsBackgroundsColourIsNotLegibleAndOneInBlackOnWhiteIs)
{
    Page page;
    QLabel *faint = label(&page.window, QStringLiteral("faint"), QColor(0x55, 0x55, 0x55), QColor(0x44, 0x44, 0x44),
                          QRect(10, 10, 120, 30));
    QLabel *clear = label(&page.window, QStringLiteral("clear"), Qt::black, Qt::white, QRect(10, 50, 120, 30));
    const QImage shot = page.shot();
    EXPECT_FALSE(qv::test::legible(shot, &page.window, faint));
    EXPECT_TRUE(qv::test::legible(shot, &page.window, clear));
    EXPECT_FALSE(qv::test::everyTextLegible(shot, &page.window, &page.window));
    faint->hide();
    EXPECT_TRUE(qv::test::everyTextLegible(page.shot(), &page.window, &page.window));
    EXPECT_NEAR(qv::test::contrast(Qt::white, Qt::black), 21.0, 1e-9);
}

TEST(Picture, ACardInTheColourAroundItDoesNotStandOut)
{
    Page page;
    QLabel *same = label(&page.window, QString(), QColor(0x20, 0x26, 0x2e), QColor(0x20, 0x26, 0x2e),
                         QRect(20, 20, 100, 60));
    QLabel *card = label(&page.window, QString(), Qt::white, QColor(0x2c, 0x34, 0x3e), QRect(160, 20, 100, 60));
    const QImage shot = page.shot();
    EXPECT_FALSE(qv::test::standsOut(shot, &page.window, same));
    EXPECT_TRUE(qv::test::standsOut(shot, &page.window, card));
}

TEST(Picture, AWidgetCutByTheEdgeOrLaidOverAnotherIsTold)
{
    Page page;
    QLabel *cut = label(&page.window, QStringLiteral("cut"), Qt::white, Qt::black, QRect(250, 10, 100, 30));
    QLabel *a = label(&page.window, QStringLiteral("a"), Qt::white, Qt::black, QRect(10, 60, 100, 30));
    QLabel *b = label(&page.window, QStringLiteral("b"), Qt::white, Qt::black, QRect(60, 70, 100, 30));
    QLabel *c = label(&page.window, QStringLiteral("c"), Qt::white, Qt::black, QRect(10, 120, 100, 30));
    EXPECT_FALSE(qv::test::inside(&page.window, cut));
    EXPECT_TRUE(qv::test::inside(&page.window, a));
    EXPECT_FALSE(qv::test::apart(&page.window, a, b));
    EXPECT_TRUE(qv::test::apart(&page.window, a, c));
    EXPECT_EQ(qv::test::withText(&page.window, QStringLiteral("c")), c);
}

TEST(Picture, ATextUnderASheetIsLeftOutAndABlankPictureFails)
{
    Page page;
    label(&page.window, QStringLiteral("under"), QColor(0x55, 0x55, 0x55), QColor(0x44, 0x44, 0x44),
          QRect(10, 10, 120, 30));
    QLabel *sheet = label(&page.window, QString(), Qt::white, QColor(0x30, 0x30, 0x30), QRect(0, 0, 300, 100));
    label(sheet, QStringLiteral("on the sheet"), Qt::white, QColor(0x30, 0x30, 0x30), QRect(10, 40, 150, 30));
    EXPECT_TRUE(qv::test::everyTextLegible(page.shot(), &page.window, &page.window));

    Page blank;
    EXPECT_FALSE(qv::test::everyTextLegible(blank.shot(), &blank.window, &blank.window));
}

} // namespace
